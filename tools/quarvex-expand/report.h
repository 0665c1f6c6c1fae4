// What quarvex-expand prints for an expansion, as text or as JSON, and its exit status.
#pragma once

#include <iosfwd>
#include <string>

#include "simhost/sim_host.h"

namespace quarvex::expand_tool {

enum ExitStatus { kExpanded = 0, kExpansionError = 1, kBadInput = 2, kProtocolFault = 3 };

// `file` is the name shown in locations.
int report(const simhost::Expansion& expansion, const std::string& file, bool json,
           std::ostream& out, std::ostream& err);

}  // namespace quarvex::expand_tool
