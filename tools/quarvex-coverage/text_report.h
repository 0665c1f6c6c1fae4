// The report a person reads: a summary first, then each list with `file:line:column`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/quarvex-coverage/findings.h"

namespace quarvex::coverage_tool {

void write_text_report(const Findings& findings, const std::vector<std::string>& libraries,
                       std::ostream& out);

}  // namespace quarvex::coverage_tool
