// The simulated compiler: a stand-in for rustc that every test, benchmark and tool uses. It
// lexes Rust source, calls a run function over the bridge exactly as the compiler does (every
// release's bridge, buffers, handle counters, declarations tables), and reports the result
// together with every protocol fault a real compiler would abort or ICE on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/abi.h"
#include "bridge/protocol.h"
#include "host/token_model.h"
#include "simhost/compile_errors.h"
#include "simhost/server.h"
#include "simhost/source_map.h"
#include "simhost/way.h"

namespace quarvex::simhost {

struct Expansion {
  enum class Reply { Ok, OkNone, PanicWithText, PanicWithoutText } reply = Reply::OkNone;
  std::string panic_text;
  std::string output;                // printed result stream (empty for OkNone and failures)
  std::vector<CompileError> errors;  // the result read as `::core::compile_error!{"..."}` calls
  std::string output_dump;           // one line per tree with spans, see dump_stream
  std::vector<std::string> faults;   // protocol faults found during the expansion
  BridgeStats stats;
  // Diagnostics the compiler would print (`emit_diagnostic`, a grouped `from_str` parse
  // error), as "error: message @line:col-line:col".
  std::vector<std::string> diagnostics;
  // Requests served per method (indexed by Method), and whether the injected failure of
  // `Options::fail_request` happened.
  std::vector<int> requests_by_method;
  bool injected_failure = false;
  // Streams the client left undropped, besides the result (the compiler frees them silently).
  std::size_t live_streams_at_end = 0;
  // Set when the test source itself could not be used (a lexing error, no attribute); also
  // listed in `faults` so that it cannot pass unnoticed. `source_error` reads
  // "FILE:LINE:COLUMN: message" when there is a position; the parts are kept apart too.
  std::string source_error;
  std::string source_error_message;
  std::optional<SpanInfo> source_error_span;
};

struct Options {
  bool invisible_groups = false;   // `«...»` in sources are None-delimited groups
  bool force_show_panics = false;  // the BridgeConfig flag (rustc's -Zproc-macro-backtrace)
  // Calls the run function on a new thread per expansion, as rustc's cross-thread execution
  // strategy does (the dispatch closure is then called from that thread).
  bool cross_thread = false;
  // Fails the nth request (from 1) of a method, as a compiler method that panics does.
  struct FailRequest {
    Method method;
    int nth;
  };
  std::optional<FailRequest> fail_request{};
  // Leaves `output` and `output_dump` empty, for callers that read only the errors of many
  // expansions: printing every result is most of an expansion's cost here.
  bool errors_only = false;
  // `resolved_at` answers the call site, as in rust-analyzer's token-id span mode (through
  // the bridge and through the glue).
  bool collapse_resolved_at = false;
};

// How the first word of a declarations table's Client record is read: rustc 1.82 and 1.83 call
// it as a function returning the counters, 1.84 and later take it as the counters' address.
enum class ClientRecord { CountersGetter, CountersAddress };

class SimHost {
 public:
  // Speaks the bridge of the releases of a variant, or calls the Cargo package's entry point
  // through the glue double (`Way::glue()`; its `release()` is then unused). Through the glue
  // an expansion has no requests by method, no diagnostics and no bytes; its round trips are
  // the operations the glue served, and its faults what the glue would refuse.
  explicit SimHost(Way way, Options options = {});
  // The family's default release: 1.84 for grouped, 1.95 for flat.
  explicit SimHost(host::Family family, Options options = {})
      : SimHost(host::default_variant(family), options) {}
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // Expands the one item in `source` annotated with `#[corresponds...]`: as rustc does, the
  // attribute is removed, its argument tokens (between the parentheses; empty when there are
  // none) are the first stream, the rest of the item with its other attributes the second;
  // the call site is the span of the whole attribute `#[corresponds(...)]`.
  // `file_name` names the source in spans and messages.
  Expansion expand(std::string_view source, std::string_view file_name = "source.rs");
  // The two streams as separate source texts (files "<args>" and "<item>"); the call site is
  // an empty span at line 1, column 1 of a pseudo file "<call site>".
  Expansion expand_streams(std::string_view args, std::string_view item);
  // The two streams as trees made by the caller (any spacing, invisible groups anywhere; spans
  // into any file of `sources()`, or file 0); the call site as for `expand_streams`.
  Expansion expand_trees(Stream args, Stream item);
  // The same with the call site given: an attribute of a file added by `load_source`.
  Expansion expand_trees(Stream args, Stream item, SpanData call_site);

  // Adds a source file and lexes it, so that parts of it can be expanded with `expand_trees`
  // and their errors located in it. A lexing error comes back as the failure's
  // `source_error` parts.
  struct LoadedSource {
    std::uint32_t file = 0;
    Stream trees;
  };
  std::variant<LoadedSource, Expansion> load_source(std::string_view text,
                                                    std::string_view file_name);

  // Where calls go. By default the library's own run function for the variant
  // (`run_function_for`) with this host's own handle counters.
  void use_run_function(abi::RunFunction run);
  // The compiler's way: entry 0 of `table` must be the attribute "corresponds"; its Client
  // record gives the counters (read as `record` says, at the start of every expansion) and
  // the run function. The table must outlive the host.
  void use_declarations(const abi::ProcMacroSlice* table, ClientRecord record);
  // The same with the Client record this host's release reads.
  void use_declarations(const abi::ProcMacroSlice* table) {
    use_declarations(table, release_.counters_getter ? ClientRecord::CountersGetter
                                                     : ClientRecord::CountersAddress);
  }

  // Runs `body` as the attribute function inside a call through the library's run machinery
  // (`quarvex::run_macro`), so the token model is live inside it. What it returns is the
  // result; a panic in it becomes the failure reply.
  using MacroBody =
      std::function<host::TokenStream(host::TokenStream args, host::TokenStream item)>;
  Expansion with_call(std::string_view args, std::string_view item, const MacroBody& body);
  // Shorthand: runs `body` inside a call on empty streams and answers the item.
  Expansion with_call(const std::function<void()>& body);

  // Lowest level: `run` gets the BridgeConfig of a call (call message for the two lexed
  // streams, the dispatch closure) and returns the final reply buffer, as a run function
  // does; it may send raw requests through `config.dispatch`.
  using RawRun = std::function<abi::Buffer(abi::BridgeConfig)>;
  Expansion call_raw(std::string_view args, std::string_view item, const RawRun& run);

  bool is_glue() const { return way_.is_glue(); }
  host::Family family() const { return family_of(release_.layout); }
  host::Variant variant() const { return release_.variant; }
  const BridgeRelease& release() const { return release_; }
  const SourceMap& sources() const { return sources_; }

 private:
  struct Invocation {
    Stream args, item;
    SpanData call_site;
  };
  Expansion call(Invocation invocation, const RawRun* run_override);
  // Through the glue: the package's entry point, or `body` when given.
  Expansion call_glue(Invocation invocation, const MacroBody* body);
  bool lex_source(std::string name, std::string_view text, Stream& out, Expansion& failure);
  abi::Buffer run_call(const RawRun* run_override, abi::RunFunction run,
                       abi::BridgeConfig config) const;
  bool lex_streams(std::string_view args, std::string_view item, Invocation& out,
                   Expansion& failure);

  Way way_;
  const BridgeRelease& release_;
  Options options_;
  SourceMap sources_;
  // The last source given to `expand`, kept lexed: expanding the same text again (a
  // benchmark loop) neither lexes again nor grows the source map.
  std::string last_source_, last_name_;
  Stream last_trees_;
  abi::RunFunction run_;
  const abi::ProcMacroSlice* table_ = nullptr;
  ClientRecord record_ = ClientRecord::CountersAddress;
  abi::GroupedHandleCounters grouped_counters_{1, 1, 1, 1};
  abi::GroupedNoSourceFileHandleCounters no_source_file_counters_{1, 1, 1};
  abi::FlatHandleCounters flat_counters_{1, 1};
};

}  // namespace quarvex::simhost
