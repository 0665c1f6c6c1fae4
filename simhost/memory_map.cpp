/*
 * Finds the mapping that holds an address by scanning the process's own map line by line; all
 * permissions stay false when the map can't be opened or no range matches.
 */
#include "simhost/memory_map.h"

#include <cstdint>
#include <cstdio>

namespace quarvex::simhost {

MemoryPermissions memory_permissions(const void* address) {
  MemoryPermissions result;
  auto target = reinterpret_cast<std::uintptr_t>(address);
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return result;
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long lo = 0;
    unsigned long long hi = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &lo, &hi, perms) != 3) continue;
    // hi is exclusive, so an address equal to it is not in this mapping.
    if (target >= lo && target < hi) {
      result = MemoryPermissions{true, perms[0] == 'r', perms[1] == 'w', perms[2] == 'x'};
      break;
    }
  }
  std::fclose(maps);
  return result;
}

}  // namespace quarvex::simhost
