// The server side of the bridge fed with hand-made requests: the byte traces recorded on the
// real compilers, the differences between the families, and every malformed request a real
// compiler would abort, ICE or panic on.
#include <gtest/gtest.h>

#include "simhost/methods.h"
#include "simhost/printer.h"
#include "tests/simhost/server_harness.h"

namespace quarvex::simhost {
namespace {

using testing::bytes;
using testing::ServerHarness;
using testing::str_hex;
using testing::u32_hex;
using testing::usize_hex;

// Flat requests open with one tag byte and give arguments in declared order. Grouped requests open
// with two, a type and a method, and give them last first. In replies of both, a leading 00 means
// the call returned and 01 that it panicked.
constexpr host::Family kFlat = host::Family::Flat;
constexpr host::Family kGrouped = host::Family::Grouped;

// Spells one identifier tree as it travels: tree tag 02, the name behind its 8-byte length, a zero
// flag byte, then the span handle. The handles passed in are those the server is expected to hand
// out, so they depend on the order in which spans were first seen.
std::string ident(std::string_view name, std::uint32_t span) {
  return "02" + str_hex(name) + "00" + u32_hex(span);
}

// The trace of `#[corresponds(doc)] pub fn f() -> u8 { 7 }` as rustc 1.95 answered the
// Rust client, request by request.
TEST(FlatDispatch, ReplaysTheRecordedTrace) {
  // The opening message holds three span handles, 1 to 3, with the call site as 2, and then the
  // argument stream 1 and the item stream 2. Spans and streams are counted separately, which is
  // why the same numbers occur twice.
  ServerHarness h(kFlat, "#[corresponds(doc)] pub fn f() -> u8 { 7 }");
  EXPECT_EQ(testing::to_hex(h.message()), bytes("01000000 02000000 03000000 01000000 02000000"));

  // Fetching the trees consumes stream 1. The reply is a tree count of one and the identifier,
  // whose span takes handle 4 because 1 to 3 are already used.
  EXPECT_EQ(h.request("0e 01000000"), bytes("00 0100000000000000" + ident("doc", 4)));
  // Builds `doc = "x\"y"` with no base stream, 01 being None. Three trees follow: the identifier,
  // 3d for `=`, and a string literal without suffix. Stream handles 1 and 2 are used, so the
  // result is 3.
  EXPECT_EQ(h.request("0c 01 0300000000000000" + ident("doc", 2) + "01 3d 00 02000000" + "03 04" +
                      str_hex("x\\\"y") + "01 02000000"),
            bytes("00 03000000"));

  std::string item_trees = ident("pub", 5) + ident("fn", 6) + ident("f", 7) +
                           "00 00 00 04000000 08000000 09000000 0a000000" + "01 2d 01 0b000000" +
                           "01 3e 00 0c000000" + ident("u8", 13) +
                           "00 01 00 05000000 0e000000 0f000000 10000000";
  // Eight trees come back. The parentheses and the braces each bring their own content stream, and
  // these get handles 4 and 5 because 3 went to the concatenation above. Each group carries three
  // spans: open, close and entire.
  EXPECT_EQ(h.request("0e 02000000"), bytes("00 0800000000000000" + item_trees));

  // Ten trees: `#`, a bracket group that wraps stream 3, and the eight item trees sent back
  // unchanged. Sending the groups moves streams 3, 4 and 5 into the new stream 6.
  EXPECT_EQ(h.request("0c 01 0a00000000000000 01 23 00 02000000"
                      "00 02 00 03000000 02000000 02000000 02000000" +
                      item_trees),
            bytes("00 06000000"));
  std::optional<Stream> result = h.server().take_stream(6);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(print_stream(*result), "# [doc = \"x\\\"y\"] pub fn f () -> u8 { 7 }");
  EXPECT_TRUE(h.server().faults().empty());
  EXPECT_EQ(h.server().stats().round_trips, 4);
  // Streams 1 and 2 were consumed by the fetches, 3 to 5 went into their parents, and 6 was just
  // taken out, so a stream left here would mean that ownership was lost on the way.
  EXPECT_EQ(h.server().live_streams(), 0u);
}

TEST(GroupedDispatch, ReplaysTheRecordedTrace) {
  // The item stream is only dropped in this trace, so its spans never get handles. The numbering
  // after the three site spans goes to the arguments alone: 4, 5 and 6.
  ServerHarness h(kGrouped, "#[corresponds(doc, \"xq_open\")] pub fn xq_open_safe() -> i32 { 1 }");
  EXPECT_EQ(h.request("01 09 01000000"),
            bytes("00 0300000000000000" + ident("doc", 4) + "01 2c 00 05000000" + "03 04" +
                  str_hex("xq_open") + "01 06000000"));
  EXPECT_EQ(h.request("01 00 02000000"), bytes("00"));
  // The outer 00 says that the call itself worked and the inner 01 that the text is no identifier.
  // A rejected name is an ordinary answer and must not count as a fault.
  EXPECT_EQ(h.request("04 00" + str_hex("\xE2\x82\xACuro")), bytes("00 01"));
  // The six input bytes end in `e` and a combining accent; the reply holds the composed letter,
  // five bytes in all. Validation therefore also returns the normalised spelling, which the client
  // has to use.
  EXPECT_EQ(h.request("04 00" + str_hex("cafe\xCC\x81")), bytes("00 00" + str_hex("caf\xC3\xA9")));
  EXPECT_TRUE(h.server().faults().empty());
}

TEST(GroupedDispatch, ArgumentsArriveLastFirst) {
  // concat_trees(base, trees): the grouped client writes the trees, then the base.
  ServerHarness grouped(kGrouped, "#[corresponds(a)] fn f() {}");
  EXPECT_EQ(grouped.request("01 07 0100000000000000" + ident("b", 2) + "00 01000000"),
            bytes("00 03000000"));
  EXPECT_EQ(print_stream(*grouped.server().find_stream(3)), "a b");

  ServerHarness flat(kFlat, "#[corresponds(a)] fn f() {}");
  EXPECT_EQ(flat.request("0c 00 01000000 0100000000000000" + ident("b", 2)), bytes("00 03000000"));
  EXPECT_EQ(print_stream(*flat.server().find_stream(3)), "a b");

  // The flat order sent to the grouped family reads a nonsense vector length: the real
  // compiler tried to allocate terabytes and aborted.
  ServerHarness swapped(kGrouped, "#[corresponds(a)] fn f() {}");
  // Read as a little-endian length, the first eight argument bytes 00 01 00 00 00 01 00 00 give
  // 256 + 2^40 = 1099511628032 trees. The server has to refuse that before it reserves memory.
  // Four hex digits of the reply are enough to show a panic with text.
  EXPECT_EQ(swapped.request("01 07 00 01000000 0100000000000000" + ident("b", 2)).substr(0, 4),
            "0100");
  ASSERT_EQ(swapped.server().faults().size(), 1u);
  EXPECT_NE(swapped.server().faults()[0].find("cannot fit"), std::string::npos);
}

TEST(GroupedDispatch, MultiArgumentSpanAndFileMethodsReadReversed) {
  ServerHarness h(kGrouped, "#[corresponds(abc)] fn f() {}");
  // Span 4 exists only once the argument trees have been fetched, so this request must come first;
  // the queries below use that handle.
  ASSERT_EQ(h.request("01 09 01000000"), bytes("00 0100000000000000" + ident("abc", 4)));
  // subspan(self=4, start=Included(1), end=Unbounded), written end, start, self.
  EXPECT_EQ(h.request("03 0a 02 00 0100000000000000 04000000"), bytes("00 00 05000000"));
  // Starting at offset 1 of `abc` leaves `bc`, which shows that the bounds were read in the right
  // order and count from the start of the span, not of the file.
  EXPECT_EQ(h.request("03 0c 05000000"), bytes("00 00" + str_hex("bc")));
  // resolved_at(self=4, at=2): at first.
  EXPECT_EQ(h.request("03 0b 02000000 04000000"), bytes("00 06000000"));
  // join(self=4, other=1 (def_site, another file)): None.
  EXPECT_EQ(h.request("03 09 01000000 04000000"), bytes("00 01"));
  // Source files: span_source_file, eq(other, self), path, is_real, drop.
  EXPECT_EQ(h.request("03 01 04000000"), bytes("00 01000000"));
  // Cloning a source file gives a new handle, 2, unlike spans, where the same value keeps its
  // handle. The comparison that follows still finds both equal.
  EXPECT_EQ(h.request("02 01 01000000"), bytes("00 02000000"));
  EXPECT_EQ(h.request("02 02 02000000 01000000"), bytes("00 01"));
  EXPECT_EQ(h.request("02 03 01000000"), bytes("00" + str_hex("source.rs")));
  EXPECT_EQ(h.request("02 04 01000000"), bytes("00 01"));
  EXPECT_EQ(h.request("02 00 02000000"), bytes("00"));
  EXPECT_TRUE(h.server().faults().empty());
}

TEST(FlatDispatch, SpanQueries) {
  // The attribute sits on line 2 so that line and column are not both 1.
  ServerHarness h(kFlat, "\n  #[corresponds(abc)] fn f() {}");
  EXPECT_EQ(h.request("15 02000000"), bytes("00 0200000000000000"));  // line
  EXPECT_EQ(h.request("16 02000000"), bytes("00 0300000000000000"));  // column
  // The newline and two spaces fill bytes 0 to 2, and the attribute is 19 bytes long, so the range
  // is 3 to 22 with the end excluded.
  EXPECT_EQ(h.request("12 02000000"), bytes("00" + usize_hex(3) + usize_hex(22)));
  EXPECT_EQ(h.request("0f 02000000"), bytes("00" + str_hex("#2 bytes(3..22)")));
  EXPECT_EQ(h.request("1c 02000000"), bytes("00 00" + str_hex("#[corresponds(abc)]")));
  EXPECT_EQ(h.request("17 02000000"), bytes("00" + str_hex("source.rs")));
  EXPECT_EQ(h.request("18 02000000"), bytes("00 00" + str_hex("source.rs")));
  EXPECT_EQ(h.request("18 01000000"), bytes("00 01"));  // def_site: not a local file
  EXPECT_EQ(h.request("19 02000000 01000000"), bytes("00 01"));
  // subspan(2, Included 0, Excluded 3), from the tap's log.
  EXPECT_EQ(h.request("1a 02000000 00 0000000000000000 01 0300000000000000"),
            bytes("00 00 04000000"));
  // The subspan got handle 4 because no trees were fetched here and only the three site spans
  // existed. Its range covers three bytes from the start of the attribute.
  EXPECT_EQ(h.request("1c 04000000"), bytes("00 00" + str_hex("#[c")));
  EXPECT_EQ(h.request("1a 02000000 02 01 0000000000000000"), bytes("00 01"));  // empty
  EXPECT_EQ(h.request("10 02000000"), bytes("00 01"));                         // no parent
  // start and end are empty spans; the same span twice is one handle.
  EXPECT_EQ(h.request("13 02000000"), bytes("00 05000000"));
  // Asking again must not create handle 6: spans are interned by value, and clients may compare
  // them by handle.
  EXPECT_EQ(h.request("13 02000000"), bytes("00 05000000"));
  EXPECT_EQ(h.request("12 05000000"), bytes("00" + usize_hex(3) + usize_hex(3)));
  // Saved spans have their own numbering from 0. Recovering one gives back the handle of the equal
  // span that is already known, here the call site, and not a new one.
  EXPECT_EQ(h.request("1d 02000000"), bytes("00 0000000000000000"));  // save_span
  EXPECT_EQ(h.request("1e 0000000000000000"), bytes("00 02000000"));  // recover it
  EXPECT_TRUE(h.server().faults().empty());
}

TEST(Dispatch, ParsingRepliesDifferByFamily) {
  struct Case {
    host::Family family;
    std::string request;
    std::string reply;
  };
  // The site spans are issued first on each fresh server, so the call site has handle 2 in every
  // case below.
  const std::string call_site = "02000000";
  // Two status bytes can follow one another: the first tells whether the call panicked, the second
  // is the method's own Result. For example, `-1.5f32` answers 00 00, then a literal of kind 03
  // with the text `-1.5`, the suffix `f32` and the call site, while the grouped family answers a
  // bad literal with 00 01 and no text.
  const Case cases[] = {
      // literal_from_str: flat answers Result<Literal, String>, grouped Result<Literal, ()>.
      {kFlat, "03" + str_hex("-1.5f32"),
       "00 00 03" + str_hex("-1.5") + "00" + str_hex("f32") + call_site},
      {kFlat, "03" + str_hex("x"), "00 01" + str_hex("not a literal")},
      {kFlat, "03" + str_hex(" 1"), "00 01" + str_hex("comment or whitespace around literal")},
      {kFlat, "03" + str_hex("1 2"), "00 01" + str_hex("comment or whitespace around literal")},
      {kFlat, "03" + str_hex("- 1"), "00 01" + str_hex("comment or whitespace after minus")},
      {kFlat, "03" + str_hex("-'c'"), "00 01" + str_hex("non-numeric literal may not be negated")},
      {kFlat, "03" + str_hex("true"), "00 01" + str_hex("not a literal")},
      {kFlat, "03" + str_hex("r#\"a\"#"), "00 00 05 01" + str_hex("a") + "01" + call_site},
      {kGrouped, "00 04" + str_hex("x"), "00 01"},
      {kGrouped, "00 04" + str_hex("b'q'"), "00 00 00" + str_hex("q") + "01" + call_site},
      // from_str: flat Result<TokenStream, String>; grouped a bare stream.
      {kFlat, "09" + str_hex("a (b)"), "00 00 03000000"},
      {kFlat, "09" + str_hex("(a"), "00 01" + str_hex("this file contains an unclosed delimiter")},
      {kGrouped, "01 04" + str_hex("a (b)"), "00 03000000"},
      // symbol_normalize_and_validate_ident
      {kFlat, "1f" + str_hex("cafe\xCC\x81"), "00 00" + str_hex("caf\xC3\xA9")},
      {kFlat, "1f" + str_hex("\xC3\xA9-x"), "00 01"},
      // Other free functions
      {kFlat, "00" + str_hex("PATH"), "00 01"},
      {kFlat, "01" + str_hex("V") + "00" + str_hex("1"), "00"},
      {kGrouped, "00 02 00" + str_hex("1") + str_hex("V"), "00"},
      {kFlat, "02" + str_hex("a/b"), "00"},
      {kFlat, "04 01" + str_hex("careful") + "0100000000000000 02000000 0000000000000000", "00"},
  };
  // A new server for each case keeps the expected handles independent of the order of the table,
  // so a parsed stream is 3 each time.
  for (const Case& c : cases) {
    ServerHarness h(c.family, "#[corresponds(a)] fn f() {}");
    EXPECT_EQ(h.request(c.request), bytes(c.reply)) << c.request;
    EXPECT_TRUE(h.server().faults().empty()) << c.request;
  }
}

TEST(Dispatch, FromStrSpansAreTheCallSite) {
  ServerHarness h(kFlat, "#[corresponds(a)] fn f() {}");
  ASSERT_EQ(h.request("09" + str_hex("x /// d")), bytes("00 00 03000000"));
  // The doc comment has become `#` and a bracket group, so two written tokens give three trees.
  // All of their spans are handle 2, because text parsed at run time has no place in the source.
  EXPECT_EQ(h.request("0e 03000000"),
            bytes("00 0300000000000000" + ident("x", 2) + "01 23 00 02000000" +
                  "00 02 00 04000000 02000000 02000000 02000000"));
}

TEST(GroupedDispatch, UnparsableFromStrIsTheCompilersOwnErrorNotAFault) {
  ServerHarness h(kGrouped, "#[corresponds(a)] fn f() {}");
  // 01 01 is a panic without text. The message goes to the diagnostics instead, where the user of
  // a compiler would read it.
  EXPECT_EQ(h.request("01 04" + str_hex("(a")), bytes("01 01"));
  EXPECT_TRUE(h.server().faults().empty());
  ASSERT_EQ(h.server().diagnostics().size(), 1u);
  EXPECT_EQ(h.server().diagnostics()[0].message, "this file contains an unclosed delimiter");
}

TEST(Dispatch, StreamsAreOwnedAndSpansInterned) {
  ServerHarness h(kFlat, "#[corresponds(a)] fn f(x: u8) {}");
  // Two clones of the item give the same span handles but fresh group streams.
  ASSERT_EQ(h.request("06 02000000"), bytes("00 03000000"));
  ASSERT_EQ(h.request("06 02000000"), bytes("00 04000000"));
  std::string first = h.request("0e 03000000");
  std::string second = h.request("0e 04000000");
  EXPECT_EQ(first.size(), second.size());
  EXPECT_NE(first, second);                              // group stream handles differ
  // Sixty hex digits are 30 bytes: one status byte, the 8-byte count, the 16 bytes of `fn` with
  // its span, and the first five bytes of the next identifier. The group stream handles come later
  // and so do not disturb the comparison.
  EXPECT_EQ(first.substr(0, 60), second.substr(0, 60));  // same leading span handles
  // Consumed by into_trees: gone.
  EXPECT_EQ(h.request("07 03000000").substr(0, 4), "0100");
  // By reference: still there.
  EXPECT_EQ(h.request("07 02000000"), bytes("00 00"));
  EXPECT_EQ(h.request("0a 02000000"), bytes("00" + str_hex("fn f (x : u8) {}")));
  // Only the use of the consumed stream 3 is a fault; the two queries on stream 2 borrow it and
  // leave it usable.
  ASSERT_EQ(h.server().faults().size(), 1u);
}

TEST(Dispatch, NegativeNumbersSplitIntoMinusAndNumber) {
  ServerHarness h(kFlat, "#[corresponds(a)] fn f() {}");
  // The client may send a literal whose text begins with a minus, but a token stream holds the
  // sign as a punctuation tree of its own. The suffix stays with the number.
  ASSERT_EQ(h.request("0b 03 02" + str_hex("-7") + "00" + str_hex("i32") + "02000000"),
            bytes("00 03000000"));
  EXPECT_EQ(print_stream(*h.server().find_stream(3)), "- 7i32");
}

TEST(Dispatch, MalformedRequestsAreFaults) {
  struct Case {
    host::Family family;
    std::string request;
    std::string fault;  // part of the recorded fault
  };
  // Each request breaks one rule of the decoder. Handle 0 fails because numbering starts at 1, a
  // string of 9 bytes fails with one byte left, and an emptiness query with a spare byte fails
  // even though its handle is good.
  const Case cases[] = {
      {kFlat, "", "empty request"},
      {kFlat, "20", "unknown method tag 32"},
      {kGrouped, "05 00", "unknown method tag 5 0"},
      {kGrouped, "01 0a 01000000", "unknown method tag 1 10"},
      {kGrouped, "01", "shorter than its two tag bytes"},
      {kFlat, "06 09000000", "use-after-free in `proc_macro` handle (TokenStream 9)"},
      {kFlat, "06 00000000", "use-after-free"},
      {kFlat, "15 63000000", "use-after-free in `proc_macro` handle (Span 99)"},
      {kGrouped, "00 00 01000000", "(FreeFunctions 1)"},
      {kGrouped, "02 03 01000000", "(SourceFile 1)"},
      {kFlat, "0b 01 61 00 02000000", "unreachable code (Punct character 0x61"},
      {kFlat, "0b 01 3d 02 02000000", "invalid bool byte 2"},
      {kFlat, "0b 02 0100000000000000 ff 00 02000000", "not valid UTF-8"},
      {kFlat, "0b 02 0900000000000000 61", "truncated request: string of 9 bytes"},
      {kFlat, "06 0100", "truncated request"},
      {kFlat, "07 01000000 00", "1 bytes left over after the arguments"},
      {kFlat, "0c 02", "invalid Option tag 2"},
      {kFlat, "0b 04", "invalid TokenTree tag 4"},
      {kFlat, "0b 00 04 01 02000000 02000000 02000000", "invalid Delimiter tag 4"},
      {kFlat, "0b 03 0b" + str_hex("1") + "01 02000000", "invalid LitKind tag 11"},
      {kFlat, "0c 01 ffffffffffffffff", "cannot fit"},
      {kFlat, "04 04" + str_hex("m") + "0000000000000000 0000000000000000", "invalid Level tag 4"},
      {kFlat, "1a 02000000 03", "invalid Bound tag 3"},
      {kFlat, "1e 0000000000000000", "no saved span 0"},
  };
  for (const Case& c : cases) {
    ServerHarness h(c.family, "#[corresponds(a)] fn f() {}");
    std::string reply = h.request(c.request);
    // A server-side panic answers Err(Some(text)).
    EXPECT_EQ(reply.substr(0, 4), "0100") << c.request;
    // Exactly one fault: decoding stops at the first error. The assertion also protects the index
    // used below.
    ASSERT_EQ(h.server().faults().size(), 1u) << c.request;
    EXPECT_NE(h.server().faults()[0].find(c.fault), std::string::npos)
        << c.request << " -> " << h.server().faults()[0];
  }
}

TEST(Dispatch, ConsumedAndForeignHandlesAreFaults) {
  ServerHarness h(kFlat, "#[corresponds(a)] fn f() {}");
  EXPECT_EQ(h.request("05 01000000"), bytes("00"));
  // The first drop succeeded, so the second meets a handle that is no longer owned.
  EXPECT_EQ(h.request("05 01000000").substr(0, 4), "0100");
  // A group's stream is consumed by sending the group.
  EXPECT_EQ(h.request("0b 00 00 00 02000000 02000000 02000000 02000000"), bytes("00 03000000"));
  EXPECT_EQ(h.request("07 02000000").substr(0, 4), "0100");
  EXPECT_EQ(h.server().faults().size(), 2u);

  // Handles of one expansion mean nothing in the next, although the counters go on.
  h.next_expansion();
  // Stream 3 was still alive when the last expansion ended, yet its number is now unknown. Spans
  // expire in the same way, even the old call site.
  EXPECT_EQ(h.request("07 03000000").substr(0, 4), "0100");
  EXPECT_EQ(h.request("15 02000000").substr(0, 4), "0100");
  // Two again and not four: the fault list starts afresh with each expansion.
  EXPECT_EQ(h.server().faults().size(), 2u);
}

TEST(Dispatch, MethodTagsOfBothFamilies) {
  EXPECT_EQ(method_tag(kFlat, Method::TsIntoTrees), "\x0e");
  EXPECT_EQ(method_tag(kFlat, Method::SymbolNormalizeAndValidateIdent), "\x1f");
  EXPECT_EQ(method_tag(kGrouped, Method::TsIntoTrees), std::string("\x01\x09", 2));
  EXPECT_EQ(method_tag(kGrouped, Method::SpanRecoverProcMacroSpan), std::string("\x03\x0e", 2));
  // An empty tag means that the family has no such method. Source file handles exist only in the
  // grouped protocol, and the local file query only in the flat one.
  EXPECT_EQ(method_tag(kFlat, Method::SourceFileEq), "");
  EXPECT_EQ(method_tag(kGrouped, Method::SpanLocalFile), "");
}

}  // namespace
}  // namespace quarvex::simhost
