// The Cargo package's Rust glue (glue/host.rs) played by the simulated compiler: the table of
// C functions of glue/glue_abi.h, served from this compiler's trees the way the glue serves it
// over the stable proc_macro API, so that the package's entry point runs in-process. Streams
// and spans live in stores of one call under u32 handles; a group read from the input keeps
// its tree, so that one sent back unchanged keeps its three spans (a rebuilt group takes one
// span for all three, as `Group::set_span` gives it); literals cross as printed text and are
// read again as the compiler reads `str::parse::<Literal>`; every failure, an error of the
// glue or a panic of proc_macro, is a status with its text. What the real glue would refuse
// (a handle it never gave out or that was consumed, a tree proc_macro will not build) is also
// recorded as a fault, since the engine never asks for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "glue/glue_abi.h"
#include "simhost/server.h"
#include "simhost/tokens.h"

namespace quarvex::simhost {

class GlueDouble {
 public:
  // The call's spans: `call_site`, and the mixed site at its location.
  explicit GlueDouble(const SpanData& call_site);
  GlueDouble(const GlueDouble&) = delete;
  GlueDouble& operator=(const GlueDouble&) = delete;

  // Makes the compiler behind the glue answer every `resolved_at` with the call site, as
  // rust-analyzer's proc-macro server does in its token-id span mode.
  void collapse_resolved_at() { collapse_resolved_at_ = true; }

  // The table the engine calls; valid as long as the double.
  const quarvex_glue_host& table() const { return table_; }
  // An input stream, as the glue stores the macro's arguments.
  std::uint32_t add_stream(Stream stream);
  // The engine's result (0: empty); a handle the glue would not take is a fault, nullopt,
  // and `error` the text the glue panics with.
  std::optional<Stream> take_result(std::uint32_t handle, std::string& error);

  const std::vector<std::string>& faults() const { return faults_; }
  // `round_trips` counts the operations served (`failure` excepted); `into_trees` and
  // `repeated_group_fetches` as the bridge counts them; no bytes.
  const BridgeStats& stats() const { return stats_; }
  std::size_t live_streams() const;

 private:
  // A stream of the store: plain trees, or the group it was read as (kept whole).
  struct Stored {
    Stream trees;
    std::optional<Tree> group;
    std::uint32_t spans[3] = {0, 0, 0};  // the group's open, close and whole span handles
    Stream stream() const { return group ? Stream(group->children.trees()) : trees; }
  };
  // An operation's outcome: nothing, or the failure reported to the engine.
  struct Failure {
    std::string text;
    bool fault;  // the real glue would refuse it too: the engine is wrong
  };
  using Outcome = std::optional<Failure>;

  // Runs one operation: 0 when it succeeded, 1 with its failure kept for `failure`.
  template <class Operation>
  static std::uint8_t serve(void* state, const char* name, Operation operation);
  // Ends an operation: texts handed out by the previous one are gone.
  void begin_operation();

  std::uint32_t add_span(const SpanData& span);
  std::uint32_t add_stored(Stored stored);
  Outcome span(std::uint32_t handle, SpanData& out) const;
  Outcome take(std::uint32_t handle, Stored& out);
  Outcome get(std::uint32_t handle, const Stored*& out) const;
  Outcome append_tree(const quarvex_glue_tree& tree, Stream& out);
  void describe_all(const Stream& stream);
  quarvex_glue_text hand_out(std::string text);

  Outcome from_str(quarvex_glue_text source, std::uint32_t* stream);
  Outcome concat_trees(std::uint32_t base, const quarvex_glue_tree* trees, std::size_t len,
                       std::uint32_t* stream);
  Outcome concat_streams(std::uint32_t base, const std::uint32_t* streams, std::size_t len,
                         std::uint32_t* stream);
  Outcome into_trees(std::uint32_t stream, const quarvex_glue_tree** trees, std::size_t* len);
  Outcome clone(std::uint32_t stream, std::uint32_t* copy);
  Outcome is_empty(std::uint32_t stream, std::uint8_t* empty);
  Outcome to_string(std::uint32_t stream, quarvex_glue_text* text);
  Outcome drop(std::uint32_t stream);
  Outcome string_literal(quarvex_glue_text value, quarvex_glue_text* text);
  Outcome literal_from_str(quarvex_glue_text source, std::uint8_t* valid, quarvex_glue_text* text);
  Outcome normalize_ident(quarvex_glue_text source, std::uint8_t* valid, quarvex_glue_text* text);
  Outcome resolved_at(std::uint32_t span, std::uint32_t other, std::uint32_t* resolved);
  std::uint8_t failure(quarvex_glue_text* text);

  friend struct GlueThunks;

  quarvex_glue_host table_{};
  std::vector<std::optional<Stored>> streams_;
  std::vector<SpanData> spans_;
  // The literals of the input as they were read, by handle: one sent back goes back as
  // itself, whatever its text (the Rust glue keeps its `proc_macro::Literal`).
  std::vector<Tree> read_literals_;
  // What the last operations handed out: the trees of the last `into_trees` with the texts
  // they point into, and the last text. Freed when the next operation starts.
  std::unique_ptr<quarvex_glue_tree[]> trees_;
  std::unique_ptr<char[]> tree_texts_;
  std::unique_ptr<char[]> text_;
  std::optional<std::string> failure_;
  std::vector<std::string> faults_;
  BridgeStats stats_;
  // The children of every group whose trees were fetched, kept so that their addresses stay
  // theirs: a second fetch of the same children is a repeated fetch.
  std::vector<SharedTrees> fetched_groups_;
  std::set<const void*> fetched_;
  bool collapse_resolved_at_ = false;
};

}  // namespace quarvex::simhost
