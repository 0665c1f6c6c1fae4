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
#endif

#endif
