/* The C interface between the engine and the Rust glue of the Cargo package. The glue serves
 * the host operations over the stable proc_macro API and keeps the call's streams and spans
 * in handle stores of its own; handles are u32, never 0 (0 stands for an empty stream). The
 * glue's Rust declarations mirror this file field for field.
 *
 * Every operation returns 0 when it succeeded and 1 when the glue caught a panic (the
 * compiler's or proc_macro's); `failure` then gives that panic's text. Texts that the glue
 * hands out stay valid until its next operation. */
#ifndef QUARVEX_HOST_GLUE_ABI_H
#define QUARVEX_HOST_GLUE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quarvex_glue_text {
  const char* data;
  size_t len;
} quarvex_glue_text;

enum {
  QUARVEX_GLUE_GROUP = 0,
  QUARVEX_GLUE_PUNCT = 1,
  QUARVEX_GLUE_IDENT = 2,
  QUARVEX_GLUE_LITERAL = 3
};

typedef struct quarvex_glue_tree {
  uint8_t kind;       /* QUARVEX_GLUE_* */
  uint8_t delimiter;  /* group: 0 parenthesis, 1 brace, 2 bracket, 3 none */
  uint8_t ch;         /* punct: the character */
  uint8_t flag;       /* punct: joint; ident: raw */
  uint32_t stream;    /* group: its stream, 0 when empty; consumed when sent to the glue;
                         literal: the glue's handle of the literal it read (0: one the engine
                         made), which the glue sends back as it read it, whatever its text */
  uint32_t span;      /* the tree's span; for a group the whole group */
  uint32_t span_open; /* group only */
  uint32_t span_close;
  quarvex_glue_text text; /* ident: the name without r#; literal: its text as in source
                             (to the glue: only for a literal the engine made) */
} quarvex_glue_tree;

typedef struct quarvex_glue_host {
  void* state;
  uint32_t call_site;
  uint32_t mixed_site;
  uint8_t (*from_str)(void* state, quarvex_glue_text source, uint32_t* stream);
  /* `base` (0: none) and the groups' streams are consumed. */
  uint8_t (*concat_trees)(void* state, uint32_t base, const quarvex_glue_tree* trees, size_t len,
                          uint32_t* stream);
  uint8_t (*concat_streams)(void* state, uint32_t base, const uint32_t* streams, size_t len,
                            uint32_t* stream);
  /* Consumes the stream; the trees stay valid until the next operation. */
  uint8_t (*into_trees)(void* state, uint32_t stream, const quarvex_glue_tree** trees, size_t* len);
  uint8_t (*clone)(void* state, uint32_t stream, uint32_t* copy);
  uint8_t (*is_empty)(void* state, uint32_t stream, uint8_t* empty);
  uint8_t (*to_string)(void* state, uint32_t stream, quarvex_glue_text* text);
  void (*drop)(void* state, uint32_t stream);
  /* The string literal of `value` (proc_macro's `Literal::string`), as printed. */
  uint8_t (*string_literal)(void* state, quarvex_glue_text value, quarvex_glue_text* text);
  /* `valid` is 0 when the text is no literal; else `text` is the literal as printed. */
  uint8_t (*literal_from_str)(void* state, quarvex_glue_text source, uint8_t* valid,
                              quarvex_glue_text* text);
  /* `valid` is 0 when the text is no identifier; else `text` is its normalised form. */
  uint8_t (*normalize_ident)(void* state, quarvex_glue_text source, uint8_t* valid,
                             quarvex_glue_text* text);
  uint8_t (*resolved_at)(void* state, uint32_t span, uint32_t other, uint32_t* resolved);
  /* The text of the panic that the last failed operation caught; 0 when it had none. */
  uint8_t (*failure)(void* state, quarvex_glue_text* text);
} quarvex_glue_host;

typedef struct quarvex_glue_result {
  uint8_t failed;   /* 0: `stream` is the expansion (0: empty); 1: the engine failed */
  uint8_t has_text; /* failed: whether `text` holds the failure's text */
  uint32_t stream;
  /* failed: the text, valid until quarvex_glue_release_result. */
  quarvex_glue_text text;
} quarvex_glue_result;

/* Expands `#[corresponds(args)] item`. Never unwinds. */
quarvex_glue_result quarvex_glue_expand(const quarvex_glue_host* host, uint32_t args,
                                        uint32_t item);
void quarvex_glue_release_result(quarvex_glue_result* result);

#ifdef __cplusplus
}

/* The layout that the Rust glue asserts too, on 64- and on 32-bit targets: a field that
 * changes on one side only stops that side's build. */
namespace quarvex_glue_layout {
constexpr size_t kWord = sizeof(void*);
constexpr size_t per_width(size_t on_64_bit, size_t on_32_bit) {
  return kWord == 8 ? on_64_bit : on_32_bit;
}
static_assert((kWord == 8 || kWord == 4) && sizeof(size_t) == kWord);

static_assert(sizeof(quarvex_glue_text) == per_width(16, 8));
static_assert(alignof(quarvex_glue_text) == kWord);
static_assert(offsetof(quarvex_glue_text, data) == 0);
static_assert(offsetof(quarvex_glue_text, len) == kWord);

static_assert(sizeof(quarvex_glue_tree) == per_width(40, 28));
static_assert(alignof(quarvex_glue_tree) == kWord);
static_assert(offsetof(quarvex_glue_tree, kind) == 0);
static_assert(offsetof(quarvex_glue_tree, delimiter) == 1);
static_assert(offsetof(quarvex_glue_tree, ch) == 2);
static_assert(offsetof(quarvex_glue_tree, flag) == 3);
static_assert(offsetof(quarvex_glue_tree, stream) == 4);
static_assert(offsetof(quarvex_glue_tree, span) == 8);
static_assert(offsetof(quarvex_glue_tree, span_open) == 12);
static_assert(offsetof(quarvex_glue_tree, span_close) == 16);
static_assert(offsetof(quarvex_glue_tree, text) == per_width(24, 20));

/* The functions follow the two spans, one word each, in declaration order. */
constexpr size_t function_at(size_t index) {
  return per_width(16, 12) + index * kWord;
}
static_assert(sizeof(quarvex_glue_host) == per_width(120, 64));
static_assert(alignof(quarvex_glue_host) == kWord);
static_assert(offsetof(quarvex_glue_host, state) == 0);
static_assert(offsetof(quarvex_glue_host, call_site) == kWord);
static_assert(offsetof(quarvex_glue_host, mixed_site) == kWord + 4);
static_assert(offsetof(quarvex_glue_host, from_str) == function_at(0));
static_assert(offsetof(quarvex_glue_host, concat_trees) == function_at(1));
static_assert(offsetof(quarvex_glue_host, concat_streams) == function_at(2));
static_assert(offsetof(quarvex_glue_host, into_trees) == function_at(3));
static_assert(offsetof(quarvex_glue_host, clone) == function_at(4));
static_assert(offsetof(quarvex_glue_host, is_empty) == function_at(5));
static_assert(offsetof(quarvex_glue_host, to_string) == function_at(6));
static_assert(offsetof(quarvex_glue_host, drop) == function_at(7));
static_assert(offsetof(quarvex_glue_host, string_literal) == function_at(8));
static_assert(offsetof(quarvex_glue_host, literal_from_str) == function_at(9));
static_assert(offsetof(quarvex_glue_host, normalize_ident) == function_at(10));
static_assert(offsetof(quarvex_glue_host, resolved_at) == function_at(11));
static_assert(offsetof(quarvex_glue_host, failure) == function_at(12));

static_assert(sizeof(quarvex_glue_result) == per_width(24, 16));
static_assert(alignof(quarvex_glue_result) == kWord);
static_assert(offsetof(quarvex_glue_result, failed) == 0);
static_assert(offsetof(quarvex_glue_result, has_text) == 1);
static_assert(offsetof(quarvex_glue_result, stream) == 4);
static_assert(offsetof(quarvex_glue_result, text) == 8);
}  // namespace quarvex_glue_layout
#endif

#endif
