// Deeply nested input for the stack tests: text repeated to any depth, and a thread with a small
// stack to parse it on, so that unbounded recursion shows as a crash instead of passing.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quarvex::syntax::testing {

// Runs `body` on a thread with a stack of `kib` KiB.
#if defined(_WIN32)
// The size as the reservation: Windows otherwise reads it as what to commit, and reserves the
// executable's default (1 MiB or more).
inline void on_small_stack(std::size_t kib, std::function<void()> body) {
  auto run = [](void* arg) -> DWORD {
    (*static_cast<std::function<void()>*>(arg))();
    return 0;
  };
  HANDLE thread =
      CreateThread(nullptr, kib * 1024, run, &body, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
#else
inline void on_small_stack(std::size_t kib, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kib * 1024);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}
#endif

inline std::string repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

}  // namespace quarvex::syntax::testing
