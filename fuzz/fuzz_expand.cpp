// libFuzzer entry: every input is expanded through both bridge families and checked; a
// failed check aborts, so that the fuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/expansion_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string failure = quarvex::fuzz::check_bytes({data, size});
  if (!failure.empty()) {
    std::fprintf(stderr, "expansion check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
