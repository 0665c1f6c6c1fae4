/*
 * Hands out heap buffers and keeps a process-wide table of those still allocated, keyed by data
 * address. A buffer enters the table in `make`, moves to a new address when it grows and leaves on
 * drop, while misuse is noted as text for `take_faults`. Access to the table and the fault list
 * happens under one mutex.
 */
#include "simhost/sim_buffers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace quarvex::simhost::sim_buffers {
namespace {

struct Allocation {
  std::uint64_t owner;
  std::size_t capacity;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, Allocation> live;
  std::vector<std::string> faults;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::uint8_t* allocate(std::size_t capacity) {
  // Never a null pointer, even for an empty buffer: the registry is keyed by address.
  void* p = std::malloc(std::max<std::size_t>(capacity, 1));
  if (p == nullptr) std::abort();
  return static_cast<std::uint8_t*>(p);
}

abi::Buffer sim_reserve(abi::Buffer b, std::size_t additional) noexcept;
void sim_drop(abi::Buffer b) noexcept;

abi::Buffer sim_reserve(abi::Buffer b, std::size_t additional) noexcept {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(b.data);
  std::size_t wanted = b.len + additional;
  if (it == r.live.end()) {
    r.faults.push_back("reserve called on a buffer that is not live (freed or not ours)");
    // Hand back a fresh buffer so that the caller's writes stay in bounds.
    std::uint8_t* data = allocate(wanted);
    // Owner 0 is never issued by `new_owner`, which counts from 1, so this replacement buffer is
    // not charged to an expansion as a leak.
    r.live.emplace(data, Allocation{0, wanted});
    return abi::Buffer{data, 0, wanted, sim_reserve, sim_drop};
  }
  if (b.capacity != it->second.capacity || b.len > b.capacity) {
    r.faults.push_back("reserve called with a buffer whose len/capacity were tampered with");
  }
  // Grows even if the old storage had room: 5 bytes used of 5 plus 3 more gives max(10, 8, 8) =
  // 10, and a zero capacity becomes at least 8.
  std::size_t capacity = std::max({it->second.capacity * 2, wanted, std::size_t{8}});
  if (capacity <= it->second.capacity) return b;
  // Copied out first, since erasing the entry invalidates `it` and the owner must carry over to
  // the new address.
  Allocation allocation = it->second;
  r.live.erase(it);
  std::uint8_t* data = allocate(capacity);
  std::memcpy(data, b.data, std::min(b.len, allocation.capacity));
  // Moving the bytes (instead of realloc) makes a stale pointer to the old storage fail loudly
  // under sanitizers and in the registry.
  std::free(b.data);
  r.live.emplace(data, Allocation{allocation.owner, capacity});
  return abi::Buffer{data, b.len, capacity, sim_reserve, sim_drop};
}

void sim_drop(abi::Buffer b) noexcept {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(b.data);
  if (it == r.live.end()) {
    r.faults.push_back("drop called on a buffer that is not live (double free or not ours)");
    return;
  }
  // Without this, a reused address would keep its old owner, because `emplace` leaves an existing
  // entry as it is.
  r.live.erase(it);
  std::free(b.data);
}

}  // namespace

std::uint64_t new_owner() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

abi::Buffer make(std::uint64_t owner, std::span<const std::uint8_t> bytes) {
  std::uint8_t* data = allocate(bytes.size());
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.live.emplace(data, Allocation{owner, bytes.size()});
  return abi::Buffer{data, bytes.size(), bytes.size(), sim_reserve, sim_drop};
}

std::size_t live(std::uint64_t owner) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return static_cast<std::size_t>(
      std::count_if(r.live.begin(), r.live.end(),
                    [&](const auto& entry) { return entry.second.owner == owner; }));
}

std::vector<std::string> take_faults() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Entries carry no owner, so whoever asks first gets them all, and each is reported once.
  return std::exchange(r.faults, {});
}

bool is_ours(const abi::Buffer& buffer) {
  return buffer.reserve == sim_reserve && buffer.drop == sim_drop;
}

}  // namespace quarvex::simhost::sim_buffers
