// The lexer against the real compiler: a small proc macro, compiled at test time with the
// machine's rustc, prints every token it receives (spacing and line:column spans included) in
// the dump format; the simulated lexer must give the same dump for the same file. Skipped
// when no rustc of 1.88 or later (span locations) can be run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "simhost/lexer.h"
#include "simhost/printer.h"

namespace quarvex::simhost {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDumpMacro = R"rust(
extern crate proc_macro;
use proc_macro::{Delimiter, Spacing, Span, TokenStream, TokenTree};

fn at(s: Span) -> String {
    let e = s.end();
    format!("@{}:{}-{}:{}", s.line(), s.column(), e.line(), e.column())
}

fn walk(ts: TokenStream, depth: usize, out: &mut String) {
    for t in ts {
        let pad = "  ".repeat(depth);
        match t {
            TokenTree::Group(g) => {
                let d = match g.delimiter() {
                    Delimiter::Parenthesis => "Parenthesis",
                    Delimiter::Brace => "Brace",
                    Delimiter::Bracket => "Bracket",
                    Delimiter::None => "None",
                };
                out.push_str(&format!("{}Group {} {}\n", pad, d, at(g.span())));
                walk(g.stream(), depth + 1, out);
            }
            TokenTree::Punct(p) => {
                let spacing = if p.spacing() == Spacing::Joint { "Joint" } else { "Alone" };
                out.push_str(&format!("{}Punct '{}' {} {}\n", pad, p.as_char(), spacing, at(p.span())));
            }
            TokenTree::Ident(i) => out.push_str(&format!("{}Ident {} {}\n", pad, i, at(i.span()))),
            TokenTree::Literal(l) => out.push_str(&format!("{}Literal {} {}\n", pad, l, at(l.span()))),
        }
    }
}

#[proc_macro]
pub fn dump(input: TokenStream) -> TokenStream {
    let mut out = String::from("<<<\n");
    walk(input, 0, &mut out);
    out.push_str(">>>\n");
    eprint!("{}", out);
    TokenStream::new()
}
)rust";

// Token-level snippets; each must be a valid token tree sequence for rustc (edition 2021).
const char* const kSnippets[] = {
    "pub fn f<'a, T: Clone>(x: &'a T, y: Vec<u8>) -> Option<T> where T: Default { None }",
    "a::b::<T>() x += 1; y <<= 2 && z || !w != v; ..= ... .. => -> <- @ $crate # ? ~ ^ % |",
    "0x_ff_u64 0b1010 0o17u8 123_456i64 1f32 1.5e3f32 2E-3_f64 1e10 2.5 1. 1..2 1.max t.0.1",
    "'x' '\\n' '\\'' '\\u{1F600}' b'x' b'\\\\' \"a\\\"b\" \"two\nlines\" \"s\"suffix",
    "r\"x\" r#\"a\"b\"# r##\"x\"#y\"## br#\"x\"# br\"y\" b\"ab\\\"c\" c\"cstr\" cr\"x\" cr#\"x\"#",
    "/// outer \"doc\" \\ it's\t.\n//! inner\n/** block\n doc */ /*! inner block */ x",
    "/// caf\xC3\xA9 e\xCC\x81 del\x7F\nx",
    "// comment\n/* block /* nested */ */ x //// not doc\n/***/ /**/ y",
    "let \xC3\xA9 = '\xC3\xBC'; \xE5\x90\x8D\xE5\x89\x8D + cafe\xCC\x81;",
    "r#fn r#type 'static 'r#a: loop { break 'a; } &'a mut T",
    "#![allow(x)] #[inline] fn g(self: Box<Self>) {} m! { ( ) [ ] }",
    "x.0 (a,) a , b,c < < !/// d\n",
};

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The dumps printed by the macro, one per invocation.
std::vector<std::string> split_dumps(const std::string& text) {
  std::vector<std::string> dumps;
  std::size_t pos = 0;
  while ((pos = text.find("<<<\n", pos)) != std::string::npos) {
    std::size_t end = text.find(">>>\n", pos);
    if (end == std::string::npos) break;
    dumps.push_back(text.substr(pos + 4, end - pos - 4));
    pos = end + 4;
  }
  return dumps;
}

TEST(LexerAgainstRustc, SameTokensSpacingAndSpans) {
  const char* env = std::getenv("QUARVEX_TEST_RUSTC");
  std::string rustc = env != nullptr ? env : "rustc";
  if (!run(rustc + " -V > /dev/null 2>&1")) GTEST_SKIP() << "no rustc to compare with";

  fs::path dir = fs::temp_directory_path() / ("quarvex-lexer-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "dump.rs") << kDumpMacro;
  std::string build_macro = rustc + " --edition 2021 --crate-type proc-macro " +
                            (dir / "dump.rs").string() + " -o " + (dir / "libdump.so").string() +
                            " 2> " + (dir / "macro.err").string();
  if (!run(build_macro)) {
    std::string why = read_file(dir / "macro.err");
    fs::remove_all(dir);
    GTEST_SKIP() << "rustc cannot build the dump macro (span locations need 1.88+):\n" << why;
  }

  std::string source;
  for (const char* snippet : kSnippets)
    source += "dump::dump! {\n" + std::string(snippet) + "\n}\n";
  std::ofstream(dir / "use.rs", std::ios::binary) << source;
  std::string use =
      rustc + " --edition 2021 --crate-type lib --extern dump=" + (dir / "libdump.so").string() +
      " " + (dir / "use.rs").string() + " -o " + (dir / "use.rlib").string() + " 2> " +
      (dir / "use.err").string();
  bool compiled = run(use);
  std::string printed = read_file(dir / "use.err");
  fs::remove_all(dir);
  ASSERT_TRUE(compiled) << printed;
  std::vector<std::string> expected = split_dumps(printed);
  ASSERT_EQ(expected.size(), std::size(kSnippets)) << printed;

  SourceMap sources;
  std::uint32_t file = sources.add_file("use.rs", source);
  LexResult lexed = lex(sources.text(file), file);
  ASSERT_TRUE(lexed.ok()) << lexed.error->message;
  // Every invocation is `dump :: dump ! { ... }`: six trees, the last the brace group.
  ASSERT_EQ(lexed.trees.size(), 6 * std::size(kSnippets));
  // The macro cannot see literal kinds, so they are left out of our dump for the comparison.
  std::regex kind("Literal [A-Za-z]+ ");
  for (std::size_t i = 0; i < std::size(kSnippets); ++i) {
    const Tree& group = lexed.trees[6 * i + 5];
    std::string ours = std::regex_replace(dump_stream(group.children, sources), kind, "Literal ");
    EXPECT_EQ(ours, expected[i]) << kSnippets[i];
  }
}

}  // namespace
}  // namespace quarvex::simhost
