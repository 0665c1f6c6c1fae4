// Reading a result stream as `::core::compile_error!{"..."}` invocations, the shape the
// library answers parse failures with.
#pragma once

#include <string>
#include <vector>

#include "simhost/source_map.h"
#include "simhost/tokens.h"

namespace quarvex::simhost {

struct CompileError {
  std::string message;
  SpanInfo first;  // the span of the first token (`:`)
  SpanInfo last;   // the span of the brace group
  // Hygiene of the path `::core::compile_error` (of `core`, which resolution reads) and of
  // the brace group. The compiler resolves `::core` in the edition of the context (Root: the
  // user's crate, so not in edition 2015) and joins the two ends only within one context.
  SyntaxContext path_context = SyntaxContext::Root;
  SyntaxContext braces_context = SyntaxContext::Root;
};

// One entry per invocation; empty when the stream is empty or not exactly that shape (eight
// trees each: `:` joint, `:`, `core`, `:` joint, `:`, `compile_error`, `!`, a brace group
// holding one string literal).
std::vector<CompileError> read_compile_errors(const Stream& stream, const SourceMap& sources);

}  // namespace quarvex::simhost
