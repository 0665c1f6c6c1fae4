/*
 * Checks `append_escaped_string`, `escapes_nothing` and the two Unicode property lookups against
 * tables written by hand, then the escaping against the `{:?}` output of a Rust compiler found on
 * the machine. The fixed cases go through `escaped`, which appends to a fresh string. The
 * differential test compiles a small Rust printer into a temporary folder and asks it for its
 * Unicode version. That version selects the code points to leave out, so it must be known before
 * the input file is written. The printer's lines are then paired in order with the strings that
 * produced them.
 */
#include "host/literal_escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/unicode.h"
#include "simhost/char_classes.h"
#include "tests/host/unicode_version_drift.inc"

namespace quarvex::host {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  append_escaped_string(out, text);
  return out;
}

// One row of a table. The texts are views and not C strings, so that an input can hold a NUL;
// `what` only names the row when it fails.
struct EscapeCase {
  const char* what;
  std::string_view input;
  std::string_view expected;
};

TEST(AppendEscapedString, EscapesLikeRustsStringDebug) {
  using namespace std::string_view_literals;
  // The `sv` suffix keeps the full length of a literal with a NUL in it; made from a plain
  // pointer, the view would end there. `"\0001"` is the octal escape `\000` followed by the digit
  // 1, so the row expects `\0` and then an untouched `1`.
  const EscapeCase cases[] = {
      {"empty", "", ""},
      {"plain ascii", "abc XYZ 019 ~!#", "abc XYZ 019 ~!#"},
      {"double quote", "say \"hi\"", "say \\\"hi\\\""},
      {"backslash", "a\\b", "a\\\\b"},
      {"named escapes", "\t\n\r", "\\t\\n\\r"},
      {"nul between text", "a\0b"sv, "a\\0b"},
      {"nul before a digit", "\0001"sv, "\\01"},
      {"other controls", "\x01\x1b\x1f", "\\u{1}\\u{1b}\\u{1f}"},
      {"del", "\x7f", "\\u{7f}"},
      {"c1 control", "\u0085", "\\u{85}"},
      {"apostrophe unchanged", "it's", "it's"},
      {"latin-1 letter", "caf\u00e9", "caf\u00e9"},
      {"symbol", "\u2603", "\u2603"},
      {"combining mark after a letter", "e\u0301", "e\\u{301}"},
      {"grapheme extend first", "\u0301e", "\\u{301}e"},
      {"zero width joiner is Cf", "\u200d", "\\u{200d}"},
      {"zero width non-joiner is Cf and extends", "\u200c", "\\u{200c}"},
      {"zero width space", "\u200b", "\\u{200b}"},
      {"byte order mark", "\ufeff", "\\u{feff}"},
      {"no-break space", "\u00a0", "\\u{a0}"},
      {"ideographic space", "\u3000", "\\u{3000}"},
      {"line separator", "\u2028", "\\u{2028}"},
      {"soft hyphen", "\u00ad", "\\u{ad}"},
      {"private use", "\ue000", "\\u{e000}"},
      {"unassigned", "\u0378", "\\u{378}"},
      {"noncharacter", "\uffff", "\\u{ffff}"},
      {"replacement character", "\ufffd", "\ufffd"},
      {"4-byte printable", "\U0001F600", "\U0001F600"},
      {"4-byte grapheme extend", "\U000E0100", "\\u{e0100}"},
      {"4-byte format", "\U000E0001", "\\u{e0001}"},
      {"last code point", "\U0010FFFF", "\\u{10ffff}"},
      {"mixed run", "a\"\u00e9\t\U0001F600\\z", "a\\\"\u00e9\\t\U0001F600\\\\z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escaped(c.input), c.expected) << c.what;
  }
}

// Plain text is checked sixteen and eight bytes at a time: every byte value at every place of
// texts whose lengths take each of those steps escapes as it does alone.
TEST(AppendEscapedString, EveryByteEscapesAloneAtEveryPlaceOfAWord) {
  for (int b = 0; b < 256; ++b) {
    const std::string alone(1, static_cast<char>(b));
    // One more than 8, 16, 16 + 8 and 2 * 16, so that a single byte is left over after the wide
    // steps.
    for (std::size_t length : {9, 17, 25, 33}) {
      for (std::size_t k = 0; k < length; ++k) {
        // k + 1 + (length - 1 - k) adds up to `length`. For a line feed at k = 2 of 9 the input is
        // `aa`, the line feed and six `z`; the expected text has `\n` spelled out in its place.
        const std::string after(length - 1 - k, 'z');
        const std::string input = std::string(k, 'a').append(alone).append(after);
        const std::string expected = std::string(k, 'a').append(escaped(alone)).append(after);
        ASSERT_EQ(escaped(input), expected) << "byte " << b << " at " << k << " of " << length;
        // `escapes_nothing` must hold exactly when the output equals the input. A lone byte from
        // 0x80 up is also a change, since it comes out as U+FFFD.
        ASSERT_EQ(escapes_nothing(input), expected == input) << "byte " << b << " at " << k;
      }
    }
  }
}

TEST(AppendEscapedString, AppendsToWhatIsThere) {
  // The quote already in `out` must stay as it is: clearing the string would lose it, and escaping
  // the whole of it would put a backslash before it.
  std::string out = "\"";
  append_escaped_string(out, "a\n");
  EXPECT_EQ(out, "\"a\\n");
}

// A byte that does not start a valid sequence stands for U+FFFD, which is printable; the
// bytes after it are read afresh. In `expected`, `?` marks one U+FFFD.
TEST(AppendEscapedString, InvalidUtf8BytesBecomeReplacementCharacters) {
  const EscapeCase cases[] = {
      {"lone continuation byte", "a\x80z", "a?z"},
      {"cut-off sequence at the end", "a\xe2\x82", "a??"},
      {"cut-off sequence before ascii", "\xe2\x82z", "??z"},
      {"overlong slash", "\xc0\xaf", "??"},
      {"overlong three-byte", "\xe0\x80\xaf", "???"},
      {"surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      {"never valid byte", "\xff\xfe", "??"},
      {"valid after invalid", "\x80\u00e9", "?\u00e9"},
  };
  for (const auto& c : cases) {
    std::string expected;
    for (char ch : c.expected) expected += ch == '?' ? std::string("\ufffd") : std::string(1, ch);
    EXPECT_EQ(escaped(c.input), expected) << c.what;
  }
}

// The two properties are independent, so a row states both: U+0300 is printable and extends,
// U+200C only extends, U+200D is neither. `char32_t` also holds surrogates and values past the
// last code point.
struct PropertyCase {
  char32_t c;
  bool printable;
  bool grapheme_extend;
};

// Edges of the tables: plane boundaries, the ASCII fast path, the largest ranges, and
// characters new in Unicode 15.1.
TEST(UnicodeProperties, MatchUnicode15_1) {
  // Neighbours pin down where a range ends: 0x2EE5D is printable and 0x2EE5E is not. 0x110000 and
  // 0xFFFFFFFF are no code points at all, and both lookups must still answer false for them.
  const PropertyCase cases[] = {
      {0x1F, false, false},       {0x20, true, false},      {0x7E, true, false},
      {0x7F, false, false},       {0xA0, false, false},     {0xA1, true, false},
      {0x2FF, true, false},       {0x300, true, true},      {0x36F, true, true},
      {0x200C, false, true},      {0x200D, false, false},   {0x2FFC, true, false},
      {0x31EF, true, false},      {0xD800, false, false},   {0xDFFF, false, false},
      {0xE000, false, false},     {0xF8FF, false, false},   {0xF900, true, false},
      {0xFF9E, true, true},       {0xFFFD, true, false},    {0xFFFF, false, false},
      {0x10000, true, false},     {0x1D165, true, true},    {0x1F600, true, false},
      {0x1FFFF, false, false},    {0x20000, true, false},   {0x2EBF0, true, false},
      {0x2EE5D, true, false},     {0x2EE5E, false, false},  {0x323AF, true, false},
      {0x323B0, false, false},    {0xE0000, false, false},  {0xE0001, false, false},
      {0xE0020, false, true},     {0xE01EF, true, true},    {0xE01F0, false, false},
      {0xF0000, false, false},    {0x10FFFF, false, false}, {0x110000, false, false},
      {0xFFFFFFFF, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_printable(c.c), c.printable) << std::hex << "U+" << std::uint32_t(c.c);
    EXPECT_EQ(is_grapheme_extend(c.c), c.grapheme_extend) << std::hex << "U+" << std::uint32_t(c.c);
  }
}

// --- Differential check against the machine's Rust compiler -------------------------------

#if !defined(_WIN32)
// Prints its Unicode version, then for each input line (code points in hex) the string's
// `{:?}` without the quotes. Escaped output never holds a line break, so lines pair up.
constexpr const char* kDebugPrinter = R"(
use std::io::{BufRead, Write};
fn main() {
    let input = std::fs::File::open(std::env::args().nth(1).unwrap()).unwrap();
    let mut out = std::io::BufWriter::new(std::io::stdout().lock());
    let (major, minor, update) = char::UNICODE_VERSION;
    writeln!(out, "{}.{}.{}", major, minor, update).unwrap();
    for line in std::io::BufReader::new(input).lines() {
        let s: String = line.unwrap().split_whitespace()
            .map(|h| char::from_u32(u32::from_str_radix(h, 16).unwrap()).unwrap())
            .collect();
        let debug = format!("{:?}", s);
        writeln!(out, "{}", &debug[1..debug.len() - 1]).unwrap();
    }
}
)";

// Owns a new folder and removes it with its contents when the test ends, also after a failed
// ASSERT. An empty `path()` means that the folder could not be made, which the user has to check.
class TempDir {
 public:
  TempDir() {
    // `mkdtemp` writes the chosen name over the `XXXXXX` in place, so it needs a writable copy of
    // the pattern, which is then the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvex-escape-XXXXXX");
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    // With an error code `remove_all` reports a failed removal there and does not throw a
    // filesystem error out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An empty `RUSTC` counts as unset. The fallback is a bare name, which the shell looks up in PATH.
std::string rustc_command() {
  const char* configured = std::getenv("RUSTC");
  return configured != nullptr && *configured != '\0' ? configured : "rustc";
}

// Quotes a word for the POSIX shell. Nothing is special inside single quotes except the quote
// itself, which is written by closing, adding an escaped quote and reopening: `it's` becomes
// `'it'\''s'`.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string utf8(const std::vector<char32_t>& chars) {
  std::string s;
  for (char32_t c : chars) simhost::append_utf8(s, c);
  return s;
}

// The code points whose escaping may differ in a compiler of another Unicode version, and
// how they were chosen.
struct LeftOut {
  const CodePointSet* code_points;  // null: none
  const char* why;
};

// Matches the whole `major.minor.update` text that the printer wrote. An entry whose `differs` is
// null leaves nothing out, so every scalar value is compared.
LeftOut left_out_for(const std::string& their_version) {
  for (const auto& known : unicode_drift::kKnownVersions) {
    if (their_version == known.unicode_version) {
      return {known.differs, "the code points whose status differs"};
    }
  }
  // A version without drift tables: what new versions tend to change.
  return {&unicode_drift::kUnassignedOrMark, "15.1's marks and unassigned code points"};
}

// Every scalar value alone, then strings whose escapes meet plain runs at their edges.
std::vector<std::vector<char32_t>> differential_inputs(const LeftOut& left_out) {
  std::vector<std::vector<char32_t>> inputs;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not scalar values: `char::from_u32` returns None for them, and the printer's
    // `unwrap` would panic.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (left_out.code_points != nullptr && left_out.code_points->contains(c)) continue;
    inputs.push_back({c});
  }
  // This one has an escape between plain characters; the next starts with one and ends with two in
  // a row. The third puts a NUL before a digit, and the last two mix characters of one to four
  // UTF-8 bytes.
  inputs.push_back({'e', 0x301, 'x'});
  inputs.push_back({0x301, 'a', 0x308, 0x308});
  inputs.push_back({'"', '\'', '\\', 0, '1', 0x7F, ' '});
  inputs.push_back({'a', 0xE9, 0x2603, 0x1F600, 0x200B, 'z', 0xFEFF});
  inputs.push_back({0x10FFFF, '\t', 0xA0, 0xE000, 0x378});
  return inputs;
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

TEST(AppendEscapedString, MatchesTheRustCompilersDebugOutput) {
  const std::string rustc = rustc_command();
  // A missing compiler skips the test instead of failing it. Later failures of the compiler or the
  // printer do fail it.
  if (!run(quoted(rustc) + " --version >/dev/null 2>&1")) {
    GTEST_SKIP() << "no Rust compiler (`" << rustc
                 << "`, or set RUSTC); differential check skipped";
  }
  TempDir dir;
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  const auto source = dir.path() / "debug_printer.rs";
  const auto program = dir.path() / "debug_printer";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the compiler reads it.
  std::ofstream(source) << kDebugPrinter;
  ASSERT_TRUE(run(quoted(rustc) + " -C opt-level=1 -o " + quoted(program) + " " + quoted(source)))
      << "the debug printer did not compile";

  // The compiler's Unicode version decides which code points are compared; ask it first.
  const auto empty_input = dir.path() / "empty.txt";
  const auto version_output = dir.path() / "version.txt";
  std::ofstream(empty_input).close();  // an empty input: the printer only names its version
  ASSERT_TRUE(run(quoted(program) + " " + quoted(empty_input) + " > " + quoted(version_output)));
  std::string their_version;
  std::getline(std::ifstream(version_output), their_version);
  const LeftOut left_out = left_out_for(their_version);
  const auto inputs = differential_inputs(left_out);
  const auto input_file = dir.path() / "input.txt";
  const auto output_file = dir.path() / "output.txt";
  {
    // The block closes the file before the printer runs; otherwise the last lines could still sit
    // in the buffer.
    std::ofstream in(input_file);
    for (const auto& chars : inputs) {
      // `{'e', 0x301, 'x'}` becomes the line `65 301 78 `. The printer splits at whitespace, so
      // the trailing space adds nothing.
      for (char32_t c : chars) in << std::hex << std::uint32_t(c) << ' ';
      in << '\n';
    }
  }
  ASSERT_TRUE(run(quoted(program) + " " + quoted(input_file) + " > " + quoted(output_file)));

  std::ifstream theirs(output_file);
  std::string line;
  std::getline(theirs, line);  // the version
  std::size_t compared = 0;
  std::size_t mismatches = 0;
  for (const auto& chars : inputs) {
    // Output line i belongs to input i, so a missing line ends the test: no later pair could be
    // trusted.
    ASSERT_TRUE(std::getline(theirs, line)) << "the debug printer stopped early";
    const std::string ours = escaped(utf8(chars));
    ++compared;
    // The count goes up for each difference, as `++mismatches` is evaluated whenever the texts
    // differ, but only the first 20 are reported one by one.
    if (ours != line && ++mismatches <= 20) {
      ADD_FAILURE() << std::hex << "U+" << std::uint32_t(chars[0])
                    << (chars.size() > 1 ? " ...: " : ": ") << "ours `" << ours << "`, rustc `"
                    << line << "`";
    }
  }
  EXPECT_EQ(mismatches, 0u);
  // Printed on a passing run too, to show how much was compared and on what grounds strings were
  // left out.
  std::printf("compared %zu strings with rustc (Unicode %s; left out: %s)\n", compared,
              their_version.c_str(), left_out.code_points != nullptr ? left_out.why : "none");
}
#else
// Keeps the test's name on Windows, where it shows up as skipped and not as absent.
TEST(AppendEscapedString, MatchesTheRustCompilersDebugOutput) {
  GTEST_SKIP() << "the differential check runs the Rust compiler through a POSIX shell";
}
#endif

}  // namespace
}  // namespace quarvex::host
