// The tool's exit status, for CI.
#pragma once

#include "tools/quarvex-coverage/findings.h"

namespace quarvex::coverage_tool {

enum ExitStatus { kClean = 0, kProblems = 1, kBadInput = 2 };

// Problems: a name the library does not export, an error the attribute (or the compiler's
// lexer) would report, and with `strict` a wrapper that never mentions its name.
inline ExitStatus exit_status(const Findings& f, bool strict) {
  const bool failed = !f.unknown_names.empty() || !f.attribute_errors.empty() ||
                      !f.unlexed_files.empty() || (strict && !f.never_called.empty());
  return failed ? kProblems : kClean;
}

}  // namespace quarvex::coverage_tool
