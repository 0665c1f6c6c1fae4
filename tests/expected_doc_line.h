// The doc line and the generated attributes as tests and tools expect them, written out once
// from the inputs the library formats its own from: the attribute's argument and the docs base
// URL. Independent of `src/doc_line.*` on purpose, so that a test compares two statements of
// the format instead of the library with itself.
#pragma once

#include <string>
#include <string_view>

namespace quarvex::expected {

// The base URL the library under test was configured with (`QUARVEX_DOCS_BASE_URL`, passed
// on by the build), else the default one.
#ifdef QUARVEX_EXPECTED_DOCS_BASE_URL
inline constexpr std::string_view kDocsBaseUrl = QUARVEX_EXPECTED_DOCS_BASE_URL;
#else
inline constexpr std::string_view kDocsBaseUrl = "https://docs.example.org";
#endif

// "This corresponds to [`N`](BASE/docs/manmaster/man3/N.html)." for the argument `native`.
inline std::string doc_line(std::string_view native,
                            std::string_view base_url = kDocsBaseUrl) {
  std::string line = "This corresponds to [`";
  line.append(native).append("`](").append(base_url).append("/docs/manmaster/man3/");
  line.append(native).append(".html).");
  return line;
}

// How the simulated compiler prints the generated attributes up to the sentence's text.
inline constexpr std::string_view kPrintedStart = "# [doc = \"\"] # [doc = \"This corresponds to ";

// The generated attributes as the simulated compiler prints them: the empty doc line, the doc
// line, and (unless the alias would equal the function's name) the search alias.
inline std::string printed_attributes(std::string_view native, bool with_alias = true,
                                      std::string_view base_url = kDocsBaseUrl) {
  std::string text = "# [doc = \"\"] # [doc = \"";
  text.append(doc_line(native, base_url)).append("\"]");
  if (with_alias) text.append(" # [doc (alias = \"").append(native).append("\")]");
  return text;
}

}  // namespace quarvex::expected
