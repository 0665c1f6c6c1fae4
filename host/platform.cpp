#include "host/platform.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif
#endif

#include <cstdio>

namespace quarvex::platform {

StackBounds current_thread_stack(std::uintptr_t here) {
  StackBounds bounds;
#if defined(_WIN32)
  // The whole reservation, guard pages included: the reserve a rule keeps stays above them.
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  bounds = {static_cast<std::uintptr_t>(low), static_cast<std::uintptr_t>(high)};
#elif defined(__APPLE__)
  // The address is the stack's top; it grows down from there.
  const auto high = reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(pthread_self()));
  bounds = {high - pthread_get_stacksize_np(pthread_self()), high};
#elif defined(__linux__)
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr) {
      bounds.low = reinterpret_cast<std::uintptr_t>(base);
      bounds.high = bounds.low + size;
    }
    pthread_attr_destroy(&attr);
  }
#endif
  if (bounds.high <= bounds.low) {
    bounds.low = here > kAssumedStack ? here - kAssumedStack : 0;
    bounds.high = here + kAssumedStack;
  }
  return bounds;
}

bool is_main_thread() {
#if defined(_WIN32)
  // Windows keeps no mark of the first thread that is cheap to read.
  return false;
#elif defined(__APPLE__)
  return pthread_main_np() != 0;
#elif defined(__linux__)
  // The main thread's id is the process id.
  return getpid() == static_cast<pid_t>(syscall(SYS_gettid));
#else
  return false;
#endif
}

bool current_thread_name(char* out, std::size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
#if defined(__linux__) || defined(__APPLE__)
  // Linux keeps at most 16 bytes with the NUL.
  char name[64];
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0') return false;
  std::snprintf(out, size, "%s", name);
  return true;
#else
  return false;
#endif
}

}  // namespace quarvex::platform
