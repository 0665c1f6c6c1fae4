// Permissions of the memory behind an address, from /proc/self/maps (on Windows, VirtualQuery). The
// simulated compiler checks a declarations table's counters pointer with it, so that reading a
// Client record the wrong way is a reported fault instead of a write into code.
#pragma once

#include <string>

namespace quarvex::simhost {

struct MemoryPermissions {
  bool mapped = false;
  bool readable = false;
  bool writable = false;
  bool executable = false;
};

MemoryPermissions memory_permissions(const void* address);

}  // namespace quarvex::simhost
