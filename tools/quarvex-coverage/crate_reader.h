// Reads the wrappers of every file of a crate on several threads, a file at a time, each
// thread with its own simulated compiler.
#pragma once

#include <string>
#include <vector>

#include "tools/quarvex-coverage/crate_files.h"
#include "tools/quarvex-coverage/wrappers.h"

namespace quarvex::coverage_tool {

// In file order; an error names the first file that cannot be read.
Read<std::vector<FileWrappers>> read_crate(const std::vector<CrateFile>& files, unsigned jobs);

}  // namespace quarvex::coverage_tool
