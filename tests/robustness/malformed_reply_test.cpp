// A reply the library cannot read is the compiler's fault, never a crash: the trees of a
// stream are checked as they are decoded, and what does not decode ends the call with the
// failure reply. A relay between the library and the simulated compiler rewrites one byte of
// the reply that carries the item's trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "bridge/run.h"
#include "simhost/sim_host.h"

namespace quarvex::robustness {
namespace {

constexpr std::uint8_t kPunctTag = 1;
// Ok tag, tree count, then the first tree: its tag and, for punctuation, its character.
constexpr std::size_t kFirstTreeTag = 1 + 8;

// Replaces the character of a first `;` tree in every reply with `replacement`.
struct Rewriting {
  abi::Closure target;
  std::uint8_t replacement;
  static abi::Buffer call(void* env, abi::Buffer request) {
    auto* self = static_cast<Rewriting*>(env);
    abi::Buffer reply = self->target.call(self->target.env, request);
    if (reply.len > kFirstTreeTag + 1 && reply.data[0] == 0 &&
        reply.data[kFirstTreeTag] == kPunctTag && reply.data[kFirstTreeTag + 1] == ';') {
      reply.data[kFirstTreeTag + 1] = self->replacement;
    }
    return reply;
  }
};

simhost::Expansion expand_rewritten(host::Family family, std::uint8_t replacement) {
  simhost::SimHost host(family);
  abi::RunFunction run = run_function_for(family);
  return host.call_raw("xq_read", "; fn f() {}", [&](abi::BridgeConfig config) {
    Rewriting rewriting{config.dispatch, replacement};
    config.dispatch = abi::Closure{&Rewriting::call, &rewriting};
    return run(config);
  });
}

class MalformedReply : public testing::TestWithParam<host::Family> {};

TEST_P(MalformedReply, PunctuationOfAnUnknownCharacterIsTheFailureReply) {
  for (std::uint8_t ch :
       {std::uint8_t{'A'}, std::uint8_t{'('}, std::uint8_t{0}, std::uint8_t{0xFF}}) {
    const simhost::Expansion e = expand_rewritten(GetParam(), ch);
    EXPECT_EQ(e.reply, simhost::Expansion::Reply::PanicWithText) << int{ch};
    EXPECT_NE(e.panic_text.find("unknown punctuation character"), std::string::npos)
        << e.panic_text;
  }
  // The relay itself changes nothing when the character stays what it was.
  const simhost::Expansion unchanged = expand_rewritten(GetParam(), ';');
  EXPECT_EQ(unchanged.reply, simhost::Expansion::Reply::Ok);
}

// Rewrites every occurrence of `from` in every reply to `to` (as long as `from`).
struct Replacing {
  abi::Closure target;
  std::string_view from, to;
  static abi::Buffer call(void* env, abi::Buffer request) {
    auto* self = static_cast<Replacing*>(env);
    abi::Buffer reply = self->target.call(self->target.env, request);
    const std::string_view bytes(reinterpret_cast<const char*>(reply.data), reply.len);
    for (std::size_t at = bytes.find(self->from); at != std::string_view::npos;
         at = bytes.find(self->from, at + 1)) {
      std::memcpy(reply.data + at, self->to.data(), self->to.size());
    }
    return reply;
  }
};

// The decoder reads any suffix tag but Some as None; the item's trees sent back must then say
// None as the compiler expects it, not repeat the tag it would refuse.
TEST_P(MalformedReply, AnUnusualNoneTagOfTheItemGoesBackAsNone) {
  constexpr std::string_view kItem = "/// d\nextern \"C\" fn f() {}";
  // The top-level literal "C": Str, length 1, the text, then the suffix tag None.
  using namespace std::string_view_literals;
  constexpr std::string_view kLiteral = "\x03\x04\x01\0\0\0\0\0\0\0C\x01"sv;
  constexpr std::string_view kUnusual = "\x03\x04\x01\0\0\0\0\0\0\0C\x02"sv;
  simhost::SimHost plain(GetParam());
  const simhost::Expansion expected = plain.expand_streams("xq_f", kItem);
  ASSERT_EQ(expected.reply, simhost::Expansion::Reply::Ok);

  simhost::SimHost host(GetParam());
  abi::RunFunction run = run_function_for(GetParam());
  const simhost::Expansion e = host.call_raw("xq_f", kItem, [&](abi::BridgeConfig config) {
    Replacing replacing{config.dispatch, kLiteral, kUnusual};
    config.dispatch = abi::Closure{&Replacing::call, &replacing};
    return run(config);
  });
  EXPECT_EQ(e.reply, simhost::Expansion::Reply::Ok) << e.panic_text;
  EXPECT_TRUE(e.faults.empty()) << e.faults.front();
  EXPECT_EQ(e.output, expected.output);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, MalformedReply,
                         testing::Values(host::Family::Grouped, host::Family::Flat),
                         [](const auto& param) {
                           return param.param == host::Family::Grouped ? "Grouped" : "Flat";
                         });

}  // namespace
}  // namespace quarvex::robustness
