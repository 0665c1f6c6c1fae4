// The baseline of the differential fuzz target: compiled against a worktree of another
// revision (scripts/fuzz-differential.sh), into a shared library whose only export is this
// function, so that the two engines' C++ names never meet.
#if __has_include("bridge/run.h")
#include "bridge/run.h"
#else
#include "src/run.h"
#endif

extern "C" __attribute__((visibility("default"))) quarvex::abi::Buffer quarvex_baseline_run(
    int flat, quarvex::abi::BridgeConfig config) {
  return quarvex::run_function_for(flat != 0 ? quarvex::host::Family::Flat
                                             : quarvex::host::Family::Grouped)(config);
}
