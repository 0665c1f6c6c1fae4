#include "host/backend.h"

#include "host/panic.h"

namespace quarvex::host {
namespace {

// The only per-thread state: the backend of the call in progress.
thread_local Backend* t_current = nullptr;

}  // namespace

Backend* current_backend() {
  return t_current;
}

Backend& backend() {
  if (t_current == nullptr) panic("procedural macro API is used outside of a procedural macro");
  return *t_current;
}

CurrentBackend::CurrentBackend(Backend& backend) : previous_(t_current) {
  t_current = &backend;
}

CurrentBackend::~CurrentBackend() {
  t_current = previous_;
}

bool is_available() {
  return t_current != nullptr;
}

}  // namespace quarvex::host
