/*
 * Looks up the one region that contains an address and turns its protection into four flags, all
 * of them false when the address is in no region or the lookup fails.
 */
#include "simhost/memory_map.h"

#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace quarvex::simhost {

#if defined(_WIN32)
MemoryPermissions memory_permissions(const void* address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(address, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return {};
  // Modifier bits such as PAGE_GUARD sit above the low byte and would defeat the equality tests
  // below.
  const DWORD p = info.Protect & 0xFF;
  const bool executable = p == PAGE_EXECUTE || p == PAGE_EXECUTE_READ ||
                          p == PAGE_EXECUTE_READWRITE || p == PAGE_EXECUTE_WRITECOPY;
  const bool writable = p == PAGE_READWRITE || p == PAGE_WRITECOPY || p == PAGE_EXECUTE_READWRITE ||
                        p == PAGE_EXECUTE_WRITECOPY;
  return MemoryPermissions{true, p != PAGE_NOACCESS && p != PAGE_EXECUTE, writable, executable};
}
#else
MemoryPermissions memory_permissions(const void* address) {
  MemoryPermissions result;
  auto target = reinterpret_cast<std::uintptr_t>(address);
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return result;
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long long lo = 0;
    unsigned long long hi = 0;
    // Four characters such as `r-xp`, plus the terminator.
    char perms[5] = {};
    // Also skips the tail of a line too long for the buffer, which arrives as a separate read.
    if (std::sscanf(line, "%llx-%llx %4s", &lo, &hi, perms) != 3) continue;
    // `hi` is exclusive: with 1000-2000, address 0x2000 belongs to the next mapping.
    if (target >= lo && target < hi) {
      result = MemoryPermissions{true, perms[0] == 'r', perms[1] == 'w', perms[2] == 'x'};
      break;
    }
  }
  std::fclose(maps);
  return result;
}
#endif

}  // namespace quarvex::simhost
