/*
 * Runs a macro the way a compiler would and gathers what happened into an Expansion. Source text
 * or ready-made trees become an Invocation, which `call` sends either through the glue double or
 * over the bridge, where a Server answers requests while the macro runs. Lexing errors, broken
 * replies and buffer misuse are recorded as faults in the result. The source map, the cached trees
 * of the last source and the handle counters belong to the host and carry over from one expansion
 * to the next.
 */
#include "simhost/sim_host.h"

#include <cstring>
#include <thread>

#include "bridge/run.h"
#include "glue/glue_entry.h"
#include "simhost/attribute_source.h"
#include "simhost/glue_double.h"
#include "simhost/lexer.h"
#include "simhost/memory_map.h"
#include "simhost/printer.h"
#include "simhost/sim_buffers.h"

namespace quarvex::simhost {
namespace {

// Produces text such as "error: bad input @3:5-3:9". The position comes from the first span alone,
// and child diagnostics are left out.
std::string format_diagnostic(const HostDiagnostic& d, const SourceMap& sources) {
  // Indexed by the level's numeric value, so the order must match HostDiagnostic::Level.
  static constexpr const char* kLevels[] = {"error", "warning", "note", "help"};
  std::string text = std::string(kLevels[static_cast<int>(d.level)]) + ": " + d.message;
  if (!d.spans.empty()) {
    SpanInfo info = sources.info(d.spans[0]);
    text += " @" + std::to_string(info.start.line) + ":" + std::to_string(info.start.column) + "-" +
            std::to_string(info.end.line) + ":" + std::to_string(info.end.column);
  }
  return text;
}

// run_macro and run_glue_macro are handed a plain function, which cannot capture a body, so the
// body travels through this variable. Being thread-local, it has to be set on the thread that runs
// the macro.
thread_local const SimHost::MacroBody* tl_macro_body = nullptr;

// Dereferences the pointer unchecked, so it may run only between the exchange and the restore done
// in with_call and call_glue.
host::TokenStream run_macro_body(host::TokenStream args, host::TokenStream item) {
  return (*tl_macro_body)(std::move(args), std::move(item));
}

// `stream` has meaning only for Ok, and `panic_text` only for PanicWithText.
struct FinalReply {
  Expansion::Reply reply = Expansion::Reply::PanicWithoutText;
  std::string panic_text;
  std::uint32_t stream = 0;
};

// `Result<Option<TokenStream>, PanicMessage>`; anything else is a fault (rustc ICEs).
std::optional<FinalReply> decode_final_reply(std::span<const std::uint8_t> bytes,
                                             std::string& error) {
  ByteReader r(bytes);
  FinalReply reply;
  // Both tags are present in every reply: 0 then 0 means Ok(Some) with a stream handle after it, 0
  // then 1 means Ok(None), 1 then 0 is a panic with text, and 1 then 1 is a panic without.
  std::uint8_t result = r.tag(2, "Result");
  std::uint8_t option = r.tag(2, "Option");
  if (result == 0 && option == 0) {
    reply.reply = Expansion::Reply::Ok;
    reply.stream = r.u32();
  } else if (result == 0) {
    reply.reply = Expansion::Reply::OkNone;
  } else if (option == 0) {
    reply.reply = Expansion::Reply::PanicWithText;
    reply.panic_text = r.str();
  } else {
    reply.reply = Expansion::Reply::PanicWithoutText;
  }
  if (r.ok() && r.remaining() != 0) {
    r.fail(std::to_string(r.remaining()) + " bytes after the reply");
  }
  // If a read failed, the branch above was chosen from placeholder tags, so `reply` is thrown away
  // here.
  if (!r.ok()) {
    error = r.error();
    return std::nullopt;
  }
  return reply;
}

}  // namespace

SimHost::SimHost(Way way, Options options)
    : way_(way),
      release_(bridge_release(way.variant())),
      options_(options),
      run_(way.is_glue() ? nullptr : run_function_for(way.variant())) {}

// Clears the table because `call` prefers a table over run_, and the new function would otherwise
// be ignored.
void SimHost::use_run_function(abi::RunFunction run) {
  run_ = run;
  table_ = nullptr;
}

// Keeps just the pointer, so the table must stay alive for as long as this host expands with it.
void SimHost::use_declarations(const abi::ProcMacroSlice* table, ClientRecord record) {
  table_ = table;
  record_ = record;
}

// Registers the text as a file, lexes it, and moves the trees to `out`. On an error it leaves
// `out` untouched, fills `failure` and returns false; the file stays registered, so its number and
// name can still be looked up.
bool SimHost::lex_source(std::string name, std::string_view text, Stream& out, Expansion& failure) {
  std::string normalized = normalize_newlines(text);
  std::uint32_t file = sources_.add_file(std::move(name), std::move(normalized));
  LexOptions options;
  options.invisible_groups = options_.invisible_groups;
  // Lexes the stored, normalized copy and not `text`, so that span offsets fit what sources_
  // returns later.
  LexResult lexed = lex(sources_.text(file), file, options);
  if (!lexed.ok()) {
    SpanInfo at = sources_.info(lexed.error->span);
    failure.source_error = sources_.name(file) + ":" + std::to_string(at.start.line) + ":" +
                           std::to_string(at.start.column) + ": " + lexed.error->message;
    failure.source_error_message = lexed.error->message;
    failure.source_error_span = at;
    failure.faults.push_back("source: " + failure.source_error);
    return false;
  }
  out = std::move(lexed.trees);
  return true;
}

Expansion SimHost::expand(std::string_view source, std::string_view file_name) {
  Expansion failure;
  Stream trees;
  // Repeating the last source under the same name reuses its trees, and with them the file number
  // in their spans, so no further file is added. A source that lexed to no trees is lexed again.
  if (!last_trees_.empty() && source == last_source_ && file_name == last_name_) {
    trees = last_trees_;
  } else {
    if (!lex_source(std::string(file_name), source, trees, failure)) return failure;
    last_source_ = source;
    last_name_ = file_name;
    // Copied before the split, which consumes `trees`. A failed lex returns earlier and leaves the
    // previous cache entry in place.
    last_trees_ = trees;
  }
  std::variant<AttributeInvocation, std::string> split = split_attribute(std::move(trees));
  if (std::string* error = std::get_if<std::string>(&split)) {
    failure.source_error = *error;
    failure.source_error_message = *error;
    failure.faults.push_back("source: " + *error);
    return failure;
  }
  AttributeInvocation& found = std::get<AttributeInvocation>(split);
  SpanData call_site = found.attribute;
  call_site.context = SyntaxContext::CallSite;
  return call(Invocation{std::move(found.args), std::move(found.item), call_site}, nullptr);
}

bool SimHost::lex_streams(std::string_view args, std::string_view item, Invocation& out,
                          Expansion& failure) {
  if (!lex_source("<args>", args, out.args, failure)) return false;
  if (!lex_source("<item>", item, out.item, failure)) return false;
  std::uint32_t call_file = sources_.add_file("<call site>", "", false);
  // There is no attribute in a source to point at, so the call site is a zero-length span in an
  // empty file of its own.
  out.call_site = SpanData{call_file, 0, 0, SyntaxContext::CallSite};
  return true;
}

Expansion SimHost::expand_streams(std::string_view args, std::string_view item) {
  Invocation invocation;
  Expansion failure;
  if (!lex_streams(args, item, invocation, failure)) return failure;
  return call(std::move(invocation), nullptr);
}

Expansion SimHost::expand_trees(Stream args, Stream item) {
  std::uint32_t call_file = sources_.add_file("<call site>", "", false);
  return expand_trees(std::move(args), std::move(item),
                      SpanData{call_file, 0, 0, SyntaxContext::CallSite});
}

Expansion SimHost::expand_trees(Stream args, Stream item, SpanData call_site) {
  // Whatever context the caller's span had is replaced, because `call` uses this span as the call
  // site.
  call_site.context = SyntaxContext::CallSite;
  return call(Invocation{std::move(args), std::move(item), call_site}, nullptr);
}

std::variant<SimHost::LoadedSource, Expansion> SimHost::load_source(std::string_view text,
                                                                    std::string_view file_name) {
  LoadedSource loaded;
  Expansion failure;
  if (!lex_source(std::string(file_name), text, loaded.trees, failure)) return failure;
  // lex_source does not return the file number, but the file it added is the last one. This must
  // be read before another file is added.
  loaded.file = static_cast<std::uint32_t>(sources_.file_count() - 1);
  return loaded;
}

Expansion SimHost::call_raw(std::string_view args, std::string_view item, const RawRun& run) {
  Invocation invocation;
  Expansion failure;
  if (!lex_streams(args, item, invocation, failure)) return failure;
  return call(std::move(invocation), &run);
}

// Runs `body` as the macro. With glue it goes straight to call_glue, since `call` refuses raw runs
// there; otherwise the body is wrapped in a RawRun that enters the bridge through run_macro.
Expansion SimHost::with_call(std::string_view args, std::string_view item, const MacroBody& body) {
  if (way_.is_glue()) {
    Invocation invocation;
    Expansion failure;
    if (!lex_streams(args, item, invocation, failure)) return failure;
    return call_glue(std::move(invocation), &body);
  }
  host::Variant variant = release_.variant;
  RawRun run = [&](abi::BridgeConfig config) {
    // Set inside the lambda because that may run on a worker thread, where a value stored by the
    // calling thread would not be visible. Saving the outer body lets with_call be nested on one
    // thread.
    const MacroBody* outer = std::exchange(tl_macro_body, &body);
    abi::Buffer reply = quarvex::run_macro(variant, config, &run_macro_body);
    tl_macro_body = outer;
    return reply;
  };
  return call_raw(args, item, run);
}

Expansion SimHost::with_call(const std::function<void()>& body) {
  // Handing the empty item back gives the expansion a well-formed result, so the caller's body
  // need not build one.
  return with_call("", "", [&](host::TokenStream, host::TokenStream item) {
    body();
    return item;
  });
}

// Calls the override if there is one and `run` otherwise, so `run` may be null only alongside an
// override.
abi::Buffer SimHost::run_call(const RawRun* run_override, abi::RunFunction run,
                              abi::BridgeConfig config) const {
  auto call = [&] { return run_override != nullptr ? (*run_override)(config) : run(config); };
  if (!options_.cross_thread) return call();
  abi::Buffer reply{};
  std::thread worker([&] { reply = call(); });
  // Joining before the return keeps `reply`, `config` and the server behind its closure alive for
  // as long as the worker uses them.
  worker.join();
  return reply;
}

// Expands through the glue double: both streams are registered with it, the entry point or `body`
// runs, and the reply is turned into an Expansion. A null `body` selects the package's own entry
// point.
Expansion SimHost::call_glue(Invocation invocation, const MacroBody* body) {
  Expansion result;
  // These settings affect only the bridge path. Refusing them avoids a result that looks as if
  // they had been applied.
  if (run_ != nullptr || table_ != nullptr || options_.fail_request) {
    result.faults.push_back(
        "glue: the glue double calls the package's entry point; no run function, declarations "
        "table or failed bridge request applies");
    result.reply = Expansion::Reply::PanicWithoutText;
    return result;
  }
  GlueDouble glue(invocation.call_site);
  if (options_.collapse_resolved_at) glue.collapse_resolved_at();
  std::uint32_t args = glue.add_stream(std::move(invocation.args));
  std::uint32_t item = glue.add_stream(std::move(invocation.item));
  auto expand = [&] {
    if (body == nullptr) return quarvex_glue_expand(&glue.table(), args, item);
    // Happens inside the lambda so that, with cross_thread on, the body is set on the worker.
    const MacroBody* outer = std::exchange(tl_macro_body, body);
    quarvex_glue_result reply = run_glue_macro(glue.table(), args, item, &run_macro_body);
    tl_macro_body = outer;
    return reply;
  };
  quarvex_glue_result reply{};
  if (options_.cross_thread) {
    std::thread worker([&] { reply = expand(); });
    worker.join();
  } else {
    reply = expand();
  }
  // The order of the tests matters: a failed reply is settled before its stream is looked at, and
  // handle 0 must not reach take_result. If take_result finds no stream, its error lands in
  // panic_text, so the last branch sets only the kind.
  if (reply.failed != 0) {
    result.reply =
        reply.has_text != 0 ? Expansion::Reply::PanicWithText : Expansion::Reply::PanicWithoutText;
    if (reply.has_text != 0) result.panic_text.assign(reply.text.data, reply.text.len);
  } else if (reply.stream == 0) {
    // The empty stream, which the bridge sends as `None`.
    result.reply = Expansion::Reply::OkNone;
  } else if (std::optional<Stream> stream = glue.take_result(reply.stream, result.panic_text)) {
    result.reply = Expansion::Reply::Ok;
    result.output = print_stream(*stream);
    result.output_dump = dump_stream(*stream, sources_);
    result.errors = read_compile_errors(*stream, sources_);
  } else {
    // The glue panics with its error.
    result.reply = Expansion::Reply::PanicWithText;
  }
  // Comes after the panic text was copied, because that text belongs to the reply. The faults are
  // read afterwards, so they can include what the glue double notes during the release.
  quarvex_glue_release_result(&reply);
  result.faults = glue.faults();
  result.stats = glue.stats();
  result.live_streams_at_end = glue.live_streams();
  return result;
}

// Picks the function to run and the counters to use, runs the macro against a fresh Server, then
// decodes the reply and collects faults and statistics. A raw run cannot be combined with glue and
// is refused.
Expansion SimHost::call(Invocation invocation, const RawRun* run_override) {
  if (way_.is_glue()) {
    if (run_override == nullptr) return call_glue(std::move(invocation), nullptr);
    Expansion refused;
    refused.faults.push_back("glue: a raw bridge call has no glue to go through");
    refused.reply = Expansion::Reply::PanicWithoutText;
    return refused;
  }
  Expansion result;
  HandleCounterRefs counters;
  abi::RunFunction run = run_;
  void* counter_record = nullptr;

  if (table_ != nullptr) {
    // Fills in the shared result with one fault and a panic, so a table that cannot be used ends
    // the expansion before any macro code runs.
    auto refuse = [&](const std::string& why) {
      result.faults.push_back("declarations: " + why);
      result.reply = Expansion::Reply::PanicWithoutText;
      return result;
    };
    if (table_->entries == nullptr || table_->len == 0) return refuse("the table is empty");
    // Only the first entry is examined; further entries are ignored.
    const abi::ProcMacroAttr& entry = table_->entries[0];
    if (entry.tag != 1) return refuse("entry 0 is not an attribute macro (tag 1)");
    if (entry.name.data == nullptr ||
        std::string_view(entry.name.data, entry.name.len) != "corresponds") {
      return refuse("entry 0 is not named \"corresponds\"");
    }
    // One word holds either the address of the counters or a function that returns it. The table
    // does not say which, so record_ has to.
    const void* first_word = entry.client.handle_counters.word();
    if (entry.client.run == nullptr || first_word == nullptr) {
      return refuse("entry 0 has a null Client field");
    }
    run = entry.client.run;
    if (record_ == ClientRecord::CountersGetter) {
      // Checked before the call, because jumping to an address that holds data would crash the
      // host instead of giving a fault.
      if (!memory_permissions(first_word).executable) {
        return refuse("the counters getter is not code (a counters address read as a getter?)");
      }
      void* (*getter)();
      // Copies the bits of the word into a function pointer, since C++ does not guarantee a cast
      // between object and function pointers.
      std::memcpy(&getter, &entry.client.handle_counters, sizeof getter);
      counter_record = getter();
    } else {
      counter_record = const_cast<void*>(first_word);
    }
    // Counters have to be updated in place, so they need writable memory. A getter misread as the
    // counters' address normally points into read-only code and is caught here.
    if (!memory_permissions(counter_record).writable) {
      return refuse(
          "the handle counters are not in writable memory (a getter read as the "
          "counters' address?)");
    }
  } else if (run == nullptr && run_override == nullptr) {
    result.faults.push_back("no run function to call");
    result.reply = Expansion::Reply::PanicWithoutText;
    return result;
  } else if (release_.handle_counters == 4) {
    // Without a table the host lends its own counters, one set for each layout. They are members,
    // so numbering can continue from one expansion to the next.
    counter_record = &grouped_counters_;
  } else if (release_.handle_counters == 3) {
    counter_record = &no_source_file_counters_;
  } else {
    counter_record = &flat_counters_;
  }
  // Each release reads its own fields at its own offsets.
  if (release_.handle_counters == 4) {
    auto* c = static_cast<abi::GroupedHandleCounters*>(counter_record);
    counters = {&c->free_functions, &c->token_stream, &c->source_file, &c->span};
  } else if (release_.handle_counters == 3) {
    auto* c = static_cast<abi::GroupedNoSourceFileHandleCounters*>(counter_record);
    // This layout has no source file counter, so that reference is null.
    counters = {&c->free_functions, &c->token_stream, nullptr, &c->span};
  } else {
    auto* c = static_cast<abi::FlatHandleCounters*>(counter_record);
    counters = {nullptr, &c->token_stream, nullptr, &c->span};
  }

  // The mixed site shares the location of the call site and differs only in its context, while the
  // definition site lies in the macro crate's own pseudo file.
  SpanData mixed_site = invocation.call_site;
  mixed_site.context = SyntaxContext::MixedSite;
  ContextSpans context{SpanData{SourceMap::kMacroCrate, 0, 0, SyntaxContext::DefSite},
                       invocation.call_site, mixed_site};
  Server server(release_.variant, counters, sources_, context);
  if (options_.fail_request) {
    server.fail_request(options_.fail_request->method, options_.fail_request->nth);
  }
  if (options_.collapse_resolved_at) server.collapse_resolved_at();
  std::vector<std::uint8_t> message =
      server.call_message(std::move(invocation.args), std::move(invocation.item));

  // A fresh id lets the leak check below count this expansion's buffers alone, although the
  // registry is process-wide.
  std::uint64_t owner = sim_buffers::new_owner();
  // The closure refers to `server`, which therefore has to outlive the run.
  abi::BridgeConfig config{sim_buffers::make(owner, message), server.closure(),
                           options_.force_show_panics};
  abi::Buffer reply = run_call(run_override, run, config);

  std::vector<std::string> harness_faults;
  std::optional<FinalReply> final_reply;
  // Checked before anything is read: a buffer without `drop` cannot be freed, and a length above
  // the capacity cannot be right. Null data is fine when the length is 0. A malformed buffer is
  // neither decoded nor dropped.
  if (reply.drop == nullptr || reply.len > reply.capacity ||
      (reply.data == nullptr && reply.len != 0)) {
    harness_faults.push_back("final reply: malformed buffer (null drop or len > capacity)");
  } else {
    std::string error;
    final_reply = decode_final_reply(std::span(reply.data, reply.len), error);
    if (!final_reply) harness_faults.push_back("final reply: " + error);
    // Decoding has copied what it needs, so the buffer can go. It must go before the leak check,
    // which would otherwise count it.
    reply.drop(reply);
  }

  if (final_reply) {
    result.reply = final_reply->reply;
    result.panic_text = final_reply->panic_text;
    if (final_reply->reply == Expansion::Reply::Ok) {
      // Takes the result out of the server's store, so it is not counted in live_streams_at_end. A
      // handle that is unknown or already consumed becomes a fault, although the reply kind stays
      // Ok.
      std::optional<Stream> stream = server.take_stream(final_reply->stream);
      if (!stream) {
        harness_faults.push_back("final reply: stream " + std::to_string(final_reply->stream) +
                                 " is not live");
      } else {
        // With errors_only the printing and dumping are skipped, and just the compile errors are
        // read from the stream.
        if (!options_.errors_only) {
          result.output = print_stream(*stream);
          result.output_dump = dump_stream(*stream, sources_);
        }
        result.errors = read_compile_errors(*stream, sources_);
      }
    }
  } else {
    // A reply that could not be decoded looks like a panic without text; the fault added above
    // tells the two apart.
    result.reply = Expansion::Reply::PanicWithoutText;
  }

  result.faults = server.faults();
  result.faults.insert(result.faults.end(), harness_faults.begin(), harness_faults.end());
  // take_faults takes no owner and empties the list, so misuse left uncollected here would show up
  // in a later expansion.
  for (std::string& f : sim_buffers::take_faults()) result.faults.push_back("buffers: " + f);
  if (std::size_t leaked = sim_buffers::live(owner); leaked != 0) {
    result.faults.push_back("buffers: " + std::to_string(leaked) +
                            " buffer(s) of the simulated compiler were never freed");
  }
  result.stats = server.stats();
  result.requests_by_method = server.requests_by_method();
  result.injected_failure = server.failed_a_request();
  result.live_streams_at_end = server.live_streams();
  for (const HostDiagnostic& d : server.diagnostics()) {
    // Formatted now, while the host's source map is at hand, so the Expansion carries plain text
    // that needs no span lookups.
    result.diagnostics.push_back(format_diagnostic(d, sources_));
  }
  return result;
}

}  // namespace quarvex::simhost
