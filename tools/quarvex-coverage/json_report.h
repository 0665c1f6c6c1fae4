// The report for tools: one JSON object whose shape the README documents. Keys are only
// ever added, never renamed or removed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/quarvex-coverage/exit_status.h"
#include "tools/quarvex-coverage/findings.h"

namespace quarvex::coverage_tool {

void write_json_report(const Findings& findings, const std::vector<std::string>& libraries,
                       ExitStatus status, std::ostream& out);

}  // namespace quarvex::coverage_tool
