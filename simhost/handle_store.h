// The compiler's handle stores for one expansion. Owned values (streams, source files) are
// consumed when passed by value; spans are interned (one handle per distinct span). Handle
// numbers come from counters that outlive the expansion, so a handle of an earlier
// expansion is foreign here.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "simhost/source_map.h"

namespace quarvex::simhost {

// Draws the next handle; 0 means the counter wrapped (the compiler asserts against it).
inline std::uint32_t next_handle(std::atomic<std::uint32_t>& counter) {
  return counter.fetch_add(1, std::memory_order_relaxed);
}

template <class T>
class OwnedStore {
 public:
  explicit OwnedStore(std::atomic<std::uint32_t>* counter) : counter_(counter) {}

  // 0 when the counter is missing or wrapped.
  std::uint32_t alloc(T value) {
    if (counter_ == nullptr) return 0;
    std::uint32_t handle = next_handle(*counter_);
    if (handle == 0) return 0;
    values_.emplace(handle, std::move(value));
    return handle;
  }
  std::optional<T> take(std::uint32_t handle) {
    auto it = values_.find(handle);
    if (it == values_.end()) return std::nullopt;
    T value = std::move(it->second);
    values_.erase(it);
    return value;
  }
  const T* find(std::uint32_t handle) const {
    auto it = values_.find(handle);
    return it == values_.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return values_.size(); }

 private:
  std::atomic<std::uint32_t>* counter_;
  std::unordered_map<std::uint32_t, T> values_;
};

class SpanStore {
 public:
  explicit SpanStore(std::atomic<std::uint32_t>* counter) : counter_(counter) {}

  // The handle of an equal span if there is one, else a new one; 0 when the counter wrapped.
  std::uint32_t intern(const SpanData& span) {
    auto it = handles_.find(span);
    if (it != handles_.end()) return it->second;
    std::uint32_t handle = next_handle(*counter_);
    if (handle == 0) return 0;
    handles_.emplace(span, handle);
    spans_.emplace(handle, span);
    return handle;
  }
  const SpanData* find(std::uint32_t handle) const {
    auto it = spans_.find(handle);
    return it == spans_.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return spans_.size(); }

 private:
  std::atomic<std::uint32_t>* counter_;
  std::map<SpanData, std::uint32_t> handles_;
  std::unordered_map<std::uint32_t, SpanData> spans_;
};

}  // namespace quarvex::simhost
