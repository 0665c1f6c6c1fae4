// libFuzzer entry: every input is expanded by the library and by the baseline revision on both
// bridge families; any difference aborts, so that the fuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/differential_check.h"
#include "fuzz/expansion_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quarvex::fuzz::FuzzCase c = quarvex::fuzz::decode_case({data, size});
  std::string failure = quarvex::fuzz::compare_with_baseline(c);
  if (failure.empty()) failure = quarvex::fuzz::check_case(c);
  if (!failure.empty()) {
    std::fprintf(stderr, "differential check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
