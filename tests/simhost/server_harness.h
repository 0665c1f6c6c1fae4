// A Server for one expansion of a test source, fed with hand-made request bytes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "simhost/attribute_source.h"
#include "simhost/lexer.h"
#include "simhost/server.h"
#include "tests/simhost/hex.h"

namespace quarvex::simhost::testing {

class ServerHarness {
 public:
  ServerHarness(host::Family family, std::string_view source) : family_(family) {
    file_ = sources_.add_file("source.rs", std::string(source));
    LexResult lexed = lex(sources_.text(file_), file_);
    EXPECT_TRUE(lexed.ok());
    auto split = split_attribute(std::move(lexed.trees));
    auto& call = std::get<AttributeInvocation>(split);
    SpanData call_site = call.attribute;
    call_site.context = SyntaxContext::CallSite;
    SpanData mixed_site = call_site;
    mixed_site.context = SyntaxContext::MixedSite;
    server_ = std::make_unique<Server>(
        family, counters(), sources_,
        ContextSpans{SpanData{SourceMap::kMacroCrate, 0, 0, SyntaxContext::DefSite}, call_site,
                     mixed_site});
    message_ = server_->call_message(std::move(call.args), std::move(call.item));
  }

  // Starts a second expansion on the same counters (handles of the first are foreign there).
  void next_expansion() {
    server_ = std::make_unique<Server>(family_, counters(), sources_, server_->context());
  }

  // The reply to a request, both as hex without spaces.
  std::string request(std::string_view request_hex) {
    return to_hex(server_->serve(hex(request_hex)));
  }

  Server& server() { return *server_; }
  const std::vector<std::uint8_t>& message() const { return message_; }
  const SourceMap& sources() const { return sources_; }

 private:
  HandleCounterRefs counters() {
    if (family_ == host::Family::Grouped) {
      return {&grouped_.free_functions, &grouped_.token_stream, &grouped_.source_file,
              &grouped_.span};
    }
    return {nullptr, &flat_.token_stream, nullptr, &flat_.span};
  }

  host::Family family_;
  abi::GroupedHandleCounters grouped_{1, 1, 1, 1};
  abi::FlatHandleCounters flat_{1, 1};
  SourceMap sources_;
  std::uint32_t file_;
  std::unique_ptr<Server> server_;
  std::vector<std::uint8_t> message_;
};

// Hex with the spaces (and any other separators) removed, for comparing with replies.
inline std::string bytes(std::string_view spaced_hex) {
  return to_hex(hex(spaced_hex));
}

}  // namespace quarvex::simhost::testing
