// The compiler's side of the bridge for one expansion: the handle stores, the dispatch of
// every request in each release's bridge, and the record of everything a real compiler would have
// aborted or ICEd on (faults). Replies follow the compiler's encoding byte for byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bridge/abi.h"
#include "bridge/protocol.h"
#include "simhost/bridge_release.h"
#include "simhost/handle_store.h"
#include "simhost/methods.h"
#include "simhost/source_map.h"
#include "simhost/tokens.h"
#include "simhost/wire_bytes.h"

namespace quarvex::simhost {

struct BridgeStats {
  int round_trips = 0;
  std::size_t request_bytes = 0;
  std::size_t reply_bytes = 0;
  // `into_trees` requests served, and how many of them fetched a group's trees that an earlier
  // one had fetched already (through another handle to the group, or a clone). The input
  // streams are not counted as groups: the expansion may open a kept copy of the item.
  int into_trees = 0;
  int repeated_group_fetches = 0;
};

// The counters the handle stores draw from: four up to 1.87, three (no `source_file`) from
// 1.88, two in the flat family (`free_functions` and `source_file` stay null).
struct HandleCounterRefs {
  std::atomic<std::uint32_t>* free_functions = nullptr;
  std::atomic<std::uint32_t>* token_stream = nullptr;
  std::atomic<std::uint32_t>* source_file = nullptr;
  std::atomic<std::uint32_t>* span = nullptr;
};

// A diagnostic the compiler would print: sent by the client, or the compiler's own parse
// error of a `from_str` text.
struct HostDiagnostic {
  enum class Level : std::uint8_t { Error, Warning, Note, Help };
  Level level = Level::Error;
  std::string message;
  std::vector<SpanData> spans;
  std::vector<HostDiagnostic> children;
};

struct ContextSpans {
  SpanData def_site, call_site, mixed_site;
};

class Server {
 public:
  Server(host::Variant variant, HandleCounterRefs counters, const SourceMap& sources,
         ContextSpans context);
  // The family's default release (1.84 for grouped, 1.95 for flat).
  Server(host::Family family, HandleCounterRefs counters, const SourceMap& sources,
         ContextSpans context)
      : Server(host::default_variant(family), counters, sources, context) {}
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The 20-byte call message of an attribute: the three context spans, then the argument and
  // the item stream (always real handles, also when empty).
  std::vector<std::uint8_t> call_message(Stream args, Stream item);

  // The dispatch channel: the compiler's side of `Closure::call`.
  abi::Closure closure();
  // Reads the request in `request`, writes the reply into the same buffer (grown through its
  // own `reserve`) and returns it.
  abi::Buffer dispatch(abi::Buffer request);
  // Serves one request given as bytes and returns the reply bytes (counted like dispatch).
  std::vector<std::uint8_t> serve(std::span<const std::uint8_t> request);

  // Direct access for the harness and for tests.
  std::uint32_t add_stream(Stream stream);
  std::optional<Stream> take_stream(std::uint32_t handle) { return streams_.take(handle); }
  const Stream* find_stream(std::uint32_t handle) const { return streams_.find(handle); }
  std::uint32_t intern_span(const SpanData& span);
  const SpanData* find_span(std::uint32_t handle) const { return spans_.find(handle); }
  std::size_t live_streams() const { return streams_.size(); }

  // Fails the `nth` request (counted from 1) of `method` as a compiler method that panics
  // does: the reply is an error with the text "injected failure", and the request has no
  // other effect. Tests of how the client comes back from a failure anywhere.
  void fail_request(Method method, int nth) { failure_ = FailAt{method, nth}; }
  // Answers every `resolved_at` with the call site, as rust-analyzer's proc-macro server does
  // in its token-id span mode, which has no hygiene to give.
  void collapse_resolved_at() { collapse_resolved_at_ = true; }
  bool failed_a_request() const { return failed_; }
  // How many requests of each method were served, indexed by Method.
  const std::vector<int>& requests_by_method() const { return requests_by_method_; }

  // A protocol fault: something a real compiler would abort, ICE or panic on.
  void fault(const std::string& message);
  const std::vector<std::string>& faults() const { return faults_; }
  const BridgeStats& stats() const { return stats_; }
  const std::vector<HostDiagnostic>& diagnostics() const { return diagnostics_; }
  host::Family family() const { return family_of(release_.layout); }
  const BridgeRelease& release() const { return release_; }
  const SourceMap& sources() const { return sources_; }
  const ContextSpans& context() const { return context_; }

 private:
  // Per-request decoding state: reads the arguments, consuming owned handles as the
  // compiler does, and fails sticky.
  class Args;

  void serve_method(Method method, ByteReader& in, ByteWriter& out);
  void encode_tree(ByteWriter& out, const Tree& tree);
  void encode_span(ByteWriter& out, const SpanData& span);
  void encode_literal(ByteWriter& out, const Tree& literal);
  // `origin` names where the trees came from (0: the client built them).
  std::uint32_t alloc_stream(Stream stream, std::uint32_t origin = 0);
  // The origin of a group's children: one per group, whichever handle it is sent with.
  std::uint32_t group_origin(const SharedTrees& children);
  std::uint32_t origin_of(std::uint32_t handle) const;
  // Counts an `into_trees` of trees with this origin.
  void note_fetch(std::uint32_t origin);
  // Reads two or three arguments given in declaration order; up to 1.91 the client writes
  // them last first.
  void in_order(const std::function<void()>& a, const std::function<void()>& b);
  void in_order(const std::function<void()>& a, const std::function<void()>& b,
                const std::function<void()>& c);

  const BridgeRelease& release_;
  HandleCounterRefs counters_;
  const SourceMap& sources_;
  ContextSpans context_;
  OwnedStore<Stream> streams_;
  OwnedStore<std::uint32_t> source_files_;  // the file id behind a SourceFile handle
  OwnedStore<int> free_functions_;          // never handed out
  SpanStore spans_;
  std::vector<SpanData> saved_spans_;
  std::vector<std::string> faults_;
  std::vector<HostDiagnostic> diagnostics_;
  BridgeStats stats_;
  // Which group's trees stand behind each stream handle: an origin per group, shared by the
  // handles it is sent with and their clones. The groups are kept alive so that their
  // addresses stay theirs for the whole expansion.
  std::unordered_map<std::uint32_t, std::uint32_t> origin_of_handle_;
  std::unordered_map<const void*, std::pair<SharedTrees, std::uint32_t>> origin_of_group_;
  std::unordered_set<std::uint32_t> fetched_origins_;
  std::uint32_t next_origin_ = 1;
  const char* current_method_ = "call message";
  struct FailAt {
    Method method;
    int nth;
  };
  std::optional<FailAt> failure_;
  bool failed_ = false;
  bool collapse_resolved_at_ = false;
  std::vector<int> requests_by_method_;
};

}  // namespace quarvex::simhost
