// Whole calls through the harness: the call message, the final reply, buffer ownership, the
// round-trip count and the compiler's ways of reaching a run function.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "simhost/sim_host.h"
#include "tests/simhost/raw_client.h"

namespace quarvex::simhost {
namespace {

using testing::hex;
using testing::RawClient;
using testing::str_hex;
using testing::to_hex;
using testing::u32_hex;

// The family decides how a request starts: the ones below begin with one method byte on a flat
// host, as in 06 plus a handle, and with two on a grouped host, as in 01 02 plus a handle. The hex
// of a request has to change along with the family of its host.
constexpr host::Family kFlat = host::Family::Flat;
constexpr host::Family kGrouped = host::Family::Grouped;

// Buffers of the "client" side of these tests: malloc-based, like any C++ client's.
abi::Buffer client_reserve(abi::Buffer b, std::size_t additional) noexcept {
  // Grows to exactly len + additional, with no slack: an empty buffer asked for 5 bytes gets a
  // capacity of 5. The caller must carry on with the returned buffer, since b is a copy and
  // realloc may move the bytes.
  b.capacity = b.len + additional;
  b.data = static_cast<std::uint8_t*>(std::realloc(b.data, b.capacity));
  return b;
}
// Pairs with malloc and realloc, so a buffer that carries this function must hold memory from
// them.
void client_drop(abi::Buffer b) noexcept {
  std::free(b.data);
}
abi::Buffer client_buffer(std::string_view reply_hex) {
  std::vector<std::uint8_t> bytes = hex(reply_hex);
  // The extra byte keeps the size above zero for an empty reply, where malloc could otherwise
  // return null.
  abi::Buffer b{static_cast<std::uint8_t*>(std::malloc(bytes.size() + 1)), bytes.size(),
                bytes.size() + 1, client_reserve, client_drop};
  std::memcpy(b.data, bytes.data(), bytes.size());
  return b;
}

// The message is five little-endian 32-bit handles: three spans, then the argument and item
// streams. Spans and streams are counted apart, each from 1, and the counts outlive a call: the
// second call on this host starts at span 4 and stream 3, although both of its texts are empty.
TEST(Call, MessageHoldsContextSpansThenStreamsAndHandlesKeepCounting) {
  SimHost host(kFlat);
  std::vector<std::string> messages;
  auto run = [&](abi::BridgeConfig config) {
    RawClient client(config);
    messages.push_back(to_hex(client.message()));
    return client.reply("00 01");
  };
  EXPECT_TRUE(host.call_raw("a", "fn f() {}", run).faults.empty());
  EXPECT_TRUE(host.call_raw("", "", run).faults.empty());
  ASSERT_EQ(messages.size(), 2u);
  // Going through hex and to_hex brings the spaced literal into the same form as the recorded
  // message.
  EXPECT_EQ(messages[0], to_hex(hex("01000000 02000000 03000000 01000000 02000000")));
  EXPECT_EQ(messages[1], to_hex(hex("04000000 05000000 06000000 03000000 04000000")));
}

TEST(Call, EmptyArgumentsStillGetARealStreamHandle) {
  SimHost host(kGrouped);
  Expansion e = host.call_raw("", "", [](abi::BridgeConfig config) {
    RawClient client(config);
    EXPECT_EQ(client.send("01 02" + u32_hex(client.args())), "0001");  // is_empty: true
    return client.reply("00 01");
  });
  EXPECT_TRUE(e.faults.empty());
}

// The first byte tells success (00) from panic (01), the second whether a value follows (00) or
// not (01). A stream is a 4-byte handle, a panic text an 8-byte little-endian length and its
// bytes: 04 and seven zero bytes, then the four bytes of "oops".
TEST(Call, FinalReplyForms) {
  struct Case {
    const char* reply;
    Expansion::Reply kind;
    const char* panic_text;
    const char* output;
  };
  const Case cases[] = {
      {"00 00 02000000", Expansion::Reply::Ok, "", "fn f () {}"},
      {"00 01", Expansion::Reply::OkNone, "", ""},
      {"01 00 0400000000000000 6f6f7073", Expansion::Reply::PanicWithText, "oops", ""},
      {"01 01", Expansion::Reply::PanicWithoutText, "", ""},
  };
  for (const Case& c : cases) {
    // A fresh host per case makes the arguments stream 1 and the item stream 2, which the first
    // case's 02000000 relies on to get the item back as output.
    SimHost host(kFlat);
    Expansion e = host.call_raw("", "fn f() {}", [&](abi::BridgeConfig config) {
      return RawClient(config).reply(c.reply);
    });
    EXPECT_TRUE(e.faults.empty()) << c.reply;
    EXPECT_EQ(e.reply, c.kind) << c.reply;
    EXPECT_EQ(e.panic_text, c.panic_text) << c.reply;
    EXPECT_EQ(e.output, c.output) << c.reply;
  }
}

// The replies are, in order: empty, an unknown first tag, no second tag, an unknown second tag, a
// handle cut to two bytes, a handle never given out, a byte left over, a text that is not UTF-8,
// and an unknown tag after a panic. Each must give exactly one fault.
TEST(Call, MalformedFinalRepliesAreFaults) {
  const char* replies[] = {"",           "02",
                           "00",         "00 02",
                           "00 00 0900", "00 00 09000000",
                           "00 01 ff",   "01 00 0100000000000000 ff",
                           "01 02"};
  for (const char* reply : replies) {
    SimHost host(kFlat);
    Expansion e = host.call_raw(
        "", "fn f() {}", [&](abi::BridgeConfig config) { return RawClient(config).reply(reply); });
    ASSERT_EQ(e.faults.size(), 1u) << reply;
    EXPECT_EQ(e.faults[0].rfind("final reply: ", 0), 0u) << e.faults[0];
  }
}

TEST(Call, ClientBuffersAreGrownAndFreedThroughTheirOwnFunctions) {
  SimHost host(kFlat);
  int client_reserves = 0;
  // A buffer's reserve is a plain function without an environment argument, so it cannot capture
  // the local count and reaches it through this static pointer.
  static int* counter = nullptr;
  counter = &client_reserves;
  struct Counting {
    static abi::Buffer reserve(abi::Buffer b, std::size_t additional) noexcept {
      ++*counter;
      return client_reserve(b, additional);
    }
  };
  Expansion e = host.call_raw("", "fn long_name_to_print() {}", [&](abi::BridgeConfig config) {
    // No RawClient handles the input here, so the test drops it itself; an input left alone is
    // reported as never freed.
    config.input.drop(config.input);
    // A one-byte client buffer: the reply to to_string cannot fit without growing.
    abi::Buffer own{static_cast<std::uint8_t*>(std::malloc(1)), 0, 1, Counting::reserve,
                    client_drop};
    std::vector<std::uint8_t> request = hex("0a 02000000");
    // The request is 5 bytes, one for the method and four for the handle, so this first growth
    // leaves a capacity of exactly 5. The reply needs 1 + 8 + 27 = 36, which forces the compiler's
    // side to call reserve too.
    own = own.reserve(own, request.size());
    std::memcpy(own.data, request.data(), request.size());
    own.len = request.size();
    // The call takes the buffer over and may move its memory, so only the returned one may be used
    // from here on.
    own = config.dispatch.call(config.dispatch.env, own);
    // Skips the success tag and the 8-byte length in front of the text.
    std::string reply(reinterpret_cast<char*>(own.data) + 9, own.len - 9);
    EXPECT_EQ(reply, "fn long_name_to_print () {}");
    own.len = 0;
    // The same memory now carries the final reply, 00 01; the 36 bytes it has just held leave room
    // for these two.
    own.data[0] = 0;
    own.data[1] = 1;
    own.len = 2;
    return own;
  });
  EXPECT_TRUE(e.faults.empty());
  EXPECT_EQ(e.reply, Expansion::Reply::OkNone);
  EXPECT_GE(client_reserves, 2);  // once by the client, at least once by the compiler
}

TEST(Call, LeakedAndDoublyFreedBuffersAreFaults) {
  SimHost host(kFlat);
  // The run function ignores its input and answers from a buffer of its own, so the unfreed input
  // is the one fault.
  Expansion leaked =
      host.call_raw("", "", [](abi::BridgeConfig) { return client_buffer("00 01"); });
  ASSERT_EQ(leaked.faults.size(), 1u);
  EXPECT_NE(leaked.faults[0].find("never freed"), std::string::npos);

  // The second drop gets the same pointer by value and must be recorded as a fault, not end the
  // process.
  Expansion twice = host.call_raw("", "", [](abi::BridgeConfig config) {
    abi::Buffer input = config.input;
    input.drop(input);
    input.drop(input);
    return client_buffer("00 01");
  });
  ASSERT_EQ(twice.faults.size(), 1u);
  EXPECT_NE(twice.faults[0].find("double free"), std::string::npos);

  // The memory is released through the original before the copy is returned, so the host has to
  // refuse the copy for its null drop function without reading its bytes.
  Expansion null_drop = host.call_raw("", "", [](abi::BridgeConfig config) {
    abi::Buffer reply = RawClient(config).reply("00 01");
    abi::Buffer copy = reply;
    copy.drop = nullptr;
    reply.drop(reply);
    return copy;
  });
  ASSERT_EQ(null_drop.faults.size(), 1u);
  EXPECT_NE(null_drop.faults[0].find("malformed buffer"), std::string::npos);
}

// Only dispatched requests count: the two bytes of the final reply are missing from reply_bytes,
// which is 2 + 12 = 14.
TEST(Call, StatsCountRoundTripsAndBytes) {
  SimHost host(kGrouped);
  Expansion e = host.call_raw("a b", "", [](abi::BridgeConfig config) {
    RawClient client(config);
    client.send("01 02" + u32_hex(client.args()));  // 6 bytes, reply 2
    client.send("01 05" + u32_hex(client.args()));  // 6 bytes, reply 1 + 8 + 3
    return client.reply("00 01");
  });
  EXPECT_TRUE(e.faults.empty());
  EXPECT_EQ(e.stats.round_trips, 2);
  EXPECT_EQ(e.stats.request_bytes, 12u);
  EXPECT_EQ(e.stats.reply_bytes, 14u);
  EXPECT_EQ(e.live_streams_at_end, 2u);  // args and item were never dropped
}

TEST(Call, ServerFaultsReachTheExpansion) {
  SimHost host(kFlat);
  Expansion e = host.call_raw("", "", [](abi::BridgeConfig config) {
    RawClient client(config);
    // Handle 0x63 was never given out. The request is answered with a panic, 01 00 and a text, and
    // the fault stays in the expansion even though the final reply is a success.
    EXPECT_EQ(client.send("06 63000000").substr(0, 4), "0100");
    return client.reply("00 01");
  });
  ASSERT_EQ(e.faults.size(), 1u);
  EXPECT_NE(e.faults[0].find("ts_clone: use-after-free"), std::string::npos);
}

TEST(Call, DiagnosticsAreRecorded) {
  SimHost host(kFlat);
  Expansion e = host.call_raw("", "", [](abi::BridgeConfig config) {
    RawClient client(config);
    // After the method byte come the level, here a warning, the message, a count of one span with
    // its handle, and a count of zero for the last list.
    client.send("04 01" + str_hex("look here") + "0100000000000000" + u32_hex(client.call_site()) +
                "0000000000000000");
    return client.reply("00 01");
  });
  ASSERT_EQ(e.diagnostics.size(), 1u);
  EXPECT_EQ(e.diagnostics[0], "warning: look here @1:1-1:1");
}

TEST(Call, ShowPanicsFlagReachesTheRunFunction) {
  SimHost quiet(kFlat);
  SimHost loud(kFlat, Options{.force_show_panics = true});
  for (auto* host : {&quiet, &loud}) {
    host->call_raw("", "", [&](abi::BridgeConfig config) {
      EXPECT_EQ(config.force_show_panics, host == &loud);
      return RawClient(config).reply("00 01");
    });
  }
}

TEST(Call, CrossThreadRunsTheCallOnAnotherThread) {
  SimHost host(kFlat, Options{.cross_thread = true});
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id runner;
  Expansion raw = host.call_raw("", "", [&](abi::BridgeConfig config) {
    runner = std::this_thread::get_id();
    return RawClient(config).reply("00 01");
  });
  EXPECT_TRUE(raw.faults.empty());
  EXPECT_NE(runner, caller);
  // Runs the library itself on the other thread too, not just a hand-written client.
  Expansion library = host.expand("#[corresponds(xq_open)] fn f() {}");
  EXPECT_TRUE(library.faults.empty());
  EXPECT_EQ(library.reply, Expansion::Reply::Ok);
}

// A run function reachable through a declarations table: answers the item unchanged.
abi::Buffer identity_run(abi::BridgeConfig config) {
  RawClient client(config);
  // The handle comes from the message, as a fixed number would fit only the first expansion
  // counted by a table.
  return client.reply("00 00" + u32_hex(client.item()));
}

// Several tests share these counters and move them on, so a test must compare with a value loaded
// beforehand. They start at 1 because a zero counter is refused.
abi::GroupedHandleCounters table_counters{1, 1, 1, 1};
int getter_calls = 0;
void* counters_getter() {
  ++getter_calls;
  return &table_counters;
}

abi::ProcMacroAttr entry_with(const void* counters, std::uint32_t tag = 1,
                              const char* name = "corresponds") {
  return abi::ProcMacroAttr{tag, {name, std::strlen(name)}, {{counters}, identity_run}, {}};
}

const void* getter_word() {
  const void* word;
  void* (*getter)() = counters_getter;
  // Copies the bits of the function pointer, since C++ has no implicit conversion from one to an
  // object pointer; both must have the same size.
  std::memcpy(&word, &getter, sizeof word);
  return word;
}

TEST(Declarations, The182RecordIsCalledForItsCountersEveryExpansion) {
  abi::ProcMacroAttr entry = entry_with(getter_word());
  abi::ProcMacroSlice table{&entry, 1};
  SimHost host(kGrouped);
  host.use_declarations(&table, ClientRecord::CountersGetter);
  getter_calls = 0;
  std::uint32_t before = table_counters.token_stream.load();
  for (int i = 0; i < 2; ++i) {
    Expansion e = host.expand("#[corresponds(x)] fn f() {}");
    EXPECT_TRUE(e.faults.empty());
    EXPECT_EQ(e.output, "fn f () {}");
  }
  EXPECT_EQ(getter_calls, 2);
  // Each of the two expansions takes two stream handles, for arguments and item, and identity_run
  // asks for no more.
  EXPECT_EQ(table_counters.token_stream.load(), before + 4);
}

TEST(Declarations, The185RecordIsTheCountersAddress) {
  // No other test uses these counters, so exact values can be checked: streams 1 and 2 and spans 1
  // to 3 are taken, which leaves 3 and 4 as the next.
  static abi::FlatHandleCounters counters{1, 1};
  abi::ProcMacroAttr entry = entry_with(&counters);
  abi::ProcMacroSlice table{&entry, 1};
  SimHost host(kFlat);
  host.use_declarations(&table, ClientRecord::CountersAddress);
  Expansion e = host.expand("#[corresponds(x)] fn f() {}");
  EXPECT_TRUE(e.faults.empty());
  EXPECT_EQ(counters.token_stream.load(), 3u);
  EXPECT_EQ(counters.span.load(), 4u);
}

// Each entry breaks one condition and the rest of it is valid, so the first fault names that
// condition. The length alone makes a table empty, even with a good entry behind it.
TEST(Declarations, TablesTheCompilerWouldRefuseAreFaults) {
  static abi::GroupedHandleCounters zero{1, 1, 1, 0};
  abi::ProcMacroAttr good = entry_with(&table_counters);
  struct Case {
    abi::ProcMacroAttr entry;
    std::size_t len;
    ClientRecord record;
    const char* fault;
  };
  const Case cases[] = {
      {good, 0, ClientRecord::CountersAddress, "the table is empty"},
      {entry_with(&table_counters, 2), 1, ClientRecord::CountersAddress, "not an attribute"},
      {entry_with(&table_counters, 1, "renamed"), 1, ClientRecord::CountersAddress, "not named"},
      // A 1.82 record read by 1.85, and the other way round.
      {entry_with(getter_word()), 1, ClientRecord::CountersAddress, "not in writable memory"},
      {good, 1, ClientRecord::CountersGetter, "not code"},
      {entry_with(&zero), 1, ClientRecord::CountersAddress, "Span counter is zero"},
  };
  for (const Case& c : cases) {
    abi::ProcMacroSlice table{&c.entry, c.len};
    SimHost host(kGrouped);
    host.use_declarations(&table, c.record);
    Expansion e = host.expand("#[corresponds(x)] fn f() {}");
    ASSERT_FALSE(e.faults.empty()) << c.fault;
    EXPECT_NE(e.faults[0].find(c.fault), std::string::npos) << e.faults[0];
  }
}

// Needs no table. The inline attribute in the output shows that the item came back untouched,
// while the corresponds attribute itself is not part of the item.
TEST(Declarations, ARawRunFunctionReplacesTheLibrary) {
  SimHost host(kFlat);
  host.use_run_function(identity_run);
  Expansion e = host.expand("#[corresponds(x)] #[inline] fn f() {}");
  EXPECT_TRUE(e.faults.empty());
  EXPECT_EQ(e.output, "# [inline] fn f () {}");
}

}  // namespace
}  // namespace quarvex::simhost
