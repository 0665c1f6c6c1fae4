/*
 * Plays the compiler's end of the bridge: closure hands out a plain function with this server as
 * its environment, dispatch copies the request out of the caller's buffer and the reply back into
 * it, and serve decodes the method tag, runs the method and returns the reply bytes. Streams and
 * spans cross the wire as 32-bit handles from stores built on the supplied counters. Problems are
 * collected by fault rather than thrown, under the name in current_method_, so that name has to be
 * set before a step that can fail.
 */
#include "simhost/server.h"

#include <cstring>

#include "simhost/server_args.h"

namespace quarvex::simhost {
namespace {

// An exception leaving dispatch ends the process here instead of unwinding into the caller. env is
// the raw Server pointer set by closure, so the server must outlive the closure.
abi::Buffer dispatch_thunk(void* env, abi::Buffer request) noexcept {
  return static_cast<Server*>(env)->dispatch(request);
}

}  // namespace

Server::Server(host::Variant variant, HandleCounterRefs counters, const SourceMap& sources,
               ContextSpans context)
    : release_(bridge_release(variant)),
      counters_(counters),
      sources_(sources),
      context_(context),
      streams_(counters.token_stream),
      source_files_(counters.source_file),
      free_functions_(counters.free_functions),
      spans_(counters.span) {
  // The compiler asserts every counter non-zero when it opens the stores of an expansion.
  auto check = [&](std::atomic<std::uint32_t>* counter, const char* name) {
    if (counter == nullptr) {
      fault(std::string("handle counters: no ") + name + " counter");
    } else if (counter->load(std::memory_order_relaxed) == 0) {
      fault(std::string("handle counters: ") + name + " counter is zero");
    }
  };
  check(counters.token_stream, "TokenStream");
  check(counters.span, "Span");
  // These two are checked only where the release has them: two counters cover just TokenStream and
  // Span, a third adds FreeFunctions and a fourth SourceFile.
  if (release_.handle_counters >= 3) check(counters.free_functions, "FreeFunctions");
  if (release_.handle_counters == 4) check(counters.source_file, "SourceFile");
}

void Server::fault(const std::string& message) {
  faults_.push_back(std::string(current_method_) + ": " + message);
}

std::uint32_t Server::intern_span(const SpanData& span) {
  // No fault is added here, since the constructor has already recorded the missing counter.
  if (counters_.span == nullptr) return 0;
  std::uint32_t handle = spans_.intern(span);
  if (handle == 0) fault("the Span handle counter overflowed");
  return handle;
}

// An origin of 0 means the stream has no known group and is not recorded. A handle of 0 means
// overflow and is still returned after the fault.
std::uint32_t Server::alloc_stream(Stream stream, std::uint32_t origin) {
  std::uint32_t handle = streams_.alloc(std::move(stream));
  if (handle == 0) fault("the TokenStream handle counter overflowed");
  if (handle != 0 && origin != 0) origin_of_handle_[handle] = origin;
  return handle;
}

// Gives a non-empty group the same number each time it is encoded, keyed by the address of its
// tree vector. The number advances only when that address is new.
std::uint32_t Server::group_origin(const SharedTrees& children) {
  // Empty children share one static vector: each empty group counts as its own.
  if (children.empty()) return next_origin_++;
  auto [it, added] =
      origin_of_group_.try_emplace(&children.trees(), std::pair(children, next_origin_));
  if (added) ++next_origin_;
  return it->second.second;
}

std::uint32_t Server::origin_of(std::uint32_t handle) const {
  auto it = origin_of_handle_.find(handle);
  return it == origin_of_handle_.end() ? 0 : it->second;
}

// insert tells whether the origin is new, so three fetches of one group add 3 to into_trees and 2
// to repeated_group_fetches; origin 0 adds only to into_trees.
void Server::note_fetch(std::uint32_t origin) {
  ++stats_.into_trees;
  if (origin != 0 && !fetched_origins_.insert(origin).second) ++stats_.repeated_group_fetches;
}

std::uint32_t Server::add_stream(Stream stream) {
  return alloc_stream(std::move(stream));
}

std::vector<std::uint8_t> Server::call_message(Stream args, Stream item) {
  ByteWriter w;
  w.u32(intern_span(context_.def_site));
  w.u32(intern_span(context_.call_site));
  w.u32(intern_span(context_.mixed_site));
  w.u32(alloc_stream(std::move(args)));
  w.u32(alloc_stream(std::move(item)));
  return std::move(w.bytes());
}

abi::Closure Server::closure() {
  return abi::Closure{dispatch_thunk, this};
}

abi::Buffer Server::dispatch(abi::Buffer request) {
  current_method_ = "dispatch";
  if (request.reserve == nullptr || request.drop == nullptr || request.len > request.capacity ||
      (request.data == nullptr && request.len != 0)) {
    fault("request buffer is malformed (null functions or len > capacity)");
    return request;
  }
  // The reply goes into this same buffer, so the request is copied out first.
  std::vector<std::uint8_t> bytes(request.data, request.data + request.len);
  std::vector<std::uint8_t> reply = serve(bytes);
  // With the length at zero, reserve has no old bytes to keep and must be asked for room for the
  // full reply.
  request.len = 0;
  if (request.capacity < reply.size()) {
    request = request.reserve(request, reply.size());
    // serve has put its own method name here, while the check below belongs to dispatch.
    current_method_ = "dispatch";
    if (request.capacity < reply.size() || request.data == nullptr) {
      fault("the request buffer's reserve did not make room for the reply");
      return request;
    }
  }
  std::memcpy(request.data, reply.data(), reply.size());
  request.len = reply.size();
  return request;
}

std::vector<std::uint8_t> Server::serve(std::span<const std::uint8_t> request) {
  ++stats_.round_trips;
  stats_.request_bytes += request.size();
  ByteReader in(request);
  ByteWriter out;
  std::string error;
  current_method_ = "request";
  std::optional<Method> method = read_method(release_.layout, in, error);
  if (!method) {
    // A real compiler aborts here: tag decoding happens outside its panic catch.
    fault("request " + std::to_string(stats_.round_trips) + ": " + error);
    out.u8(1);
    out.u8(0);
    out.str(error);
  } else {
    current_method_ = method_name(*method);
    const auto index = static_cast<std::size_t>(*method);
    if (requests_by_method_.size() <= index) requests_by_method_.resize(index + 1);
    // Counts from 1 for each method separately: with nth 2 on TsClone, the second clone fails
    // however many other requests lie between. The method is then not run at all.
    const int nth = ++requests_by_method_[index];
    if (failure_ && failure_->method == *method && failure_->nth == nth) {
      failed_ = true;
      out.u8(1);  // Err(PanicMessage::String)
      out.u8(0);
      out.str("injected failure");
    } else {
      serve_method(*method, in, out);
    }
  }
  stats_.reply_bytes += out.bytes().size();
  return std::move(out.bytes());
}

// Callers list the steps in declared order, and a release with reversed arguments runs them
// backwards.
void Server::in_order(const std::function<void()>& a, const std::function<void()>& b) {
  if (release_.reversed_arguments) {
    b();
    a();
  } else {
    a();
    b();
  }
}

void Server::in_order(const std::function<void()>& a, const std::function<void()>& b,
                      const std::function<void()>& c) {
  if (release_.reversed_arguments) {
    c();
    b();
    a();
  } else {
    a();
    b();
    c();
  }
}

void Server::encode_span(ByteWriter& out, const SpanData& span) {
  out.u32(intern_span(span));
}

// The suffix is an option with 0 for present and 1 for absent: `1u8` is sent as its kind byte,
// "1", 0, "u8" and the span. The hash count is sent only for raw kinds, so a reader needs the kind
// to know whether it follows.
void Server::encode_literal(ByteWriter& out, const Tree& literal) {
  out.u8(static_cast<std::uint8_t>(literal.lit_kind));
  if (is_raw_kind(literal.lit_kind)) out.u8(literal.hashes);
  out.str(literal.text);
  if (literal.has_suffix) {
    out.u8(0);
    out.str(literal.suffix);
  } else {
    out.u8(1);
  }
  encode_span(out, literal.span);
}

void Server::encode_tree(ByteWriter& out, const Tree& tree) {
  switch (tree.kind) {
    case Tree::Kind::Group: {
      out.u8(0);
      out.u8(static_cast<std::uint8_t>(tree.delimiter));
      // Groups from the compiler always carry a stream handle, also when empty.
      out.u8(0);
      std::uint32_t origin = group_origin(tree.children);
      // Each encoding allocates a new handle, even for a group sent before; the shared origin is
      // what ties those handles together.
      out.u32(alloc_stream(tree.children, origin));
      encode_span(out, tree.open);
      encode_span(out, tree.close);
      encode_span(out, tree.span);
      return;
    }
    case Tree::Kind::Punct:
      out.u8(1);
      out.u8(static_cast<std::uint8_t>(tree.ch));
      out.boolean(tree.joint);
      encode_span(out, tree.span);
      return;
    case Tree::Kind::Ident:
      out.u8(2);
      out.str(tree.text);
      out.boolean(tree.raw);
      encode_span(out, tree.span);
      return;
    case Tree::Kind::Literal:
      out.u8(3);
      encode_literal(out, tree);
      return;
  }
}

}  // namespace quarvex::simhost
