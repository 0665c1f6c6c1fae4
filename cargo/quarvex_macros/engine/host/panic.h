// The library's one failure that unwinds: a panic, caught only at the run function.
#pragma once

#include <string>
#include <string_view>

namespace quarvex {

// Where a panic was raised. Built from the compiler builtins rather than std::source_location,
// which clang-based tools of this toolchain cannot read.
#if defined(__has_builtin) && __has_builtin(__builtin_COLUMN)
#define QUARVEX_BUILTIN_COLUMN() __builtin_COLUMN()
#else
#define QUARVEX_BUILTIN_COLUMN() 1u
#endif

struct PanicLocation {
  const char* file;
  unsigned line;
  unsigned column;

  static constexpr PanicLocation current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE(),
                                         unsigned column = QUARVEX_BUILTIN_COLUMN()) {
    return {file, line, column};
  }
};

// What a panic carries: a static text, an owned text, or nothing.
class Panic {
 public:
  enum class Payload { StaticText, OwnedText, NoText };

  static Panic with_static(const char* text) { return Panic(Payload::StaticText, text); }
  static Panic with_owned(std::string text) { return Panic(Payload::OwnedText, std::move(text)); }
  static Panic without_text() { return Panic(Payload::NoText, {}); }

  Payload payload() const { return payload_; }
  const std::string& text() const { return text_; }

 private:
  Panic(Payload payload, std::string text) : payload_(payload), text_(std::move(text)) {}
  Payload payload_;
  std::string text_;
};

// Raises a panic: reports it (through the panic report filter) and unwinds.
[[noreturn]] void panic(const char* static_text, PanicLocation where = PanicLocation::current());
[[noreturn]] void panic(std::string owned_text, PanicLocation where = PanicLocation::current());
[[noreturn]] void panic_without_text(PanicLocation where = PanicLocation::current());

// Raises the panic that stands for a failed host operation: never reported, only unwound.
[[noreturn]] void raise_host_failure(Panic panic);

// A panic that cannot unwind: the report always goes through, then the process aborts.
[[noreturn]] void panic_nounwind(const char* static_text,
                                 PanicLocation where = PanicLocation::current());

// Reporting: a reporter gets every panic raised through `panic`. The default one writes a
// report like the Rust runtime's to standard error.
struct PanicReport {
  const Panic& panic;
  PanicLocation where;
  bool can_unwind;
};
using PanicReporter = void (*)(const PanicReport&);

// Installs the panic report filter in front of the current reporter, once per process; the
// first caller's show-panics flag stays in force. Returns true when this call installed it.
bool install_panic_filter(bool show_panics);

// Test seam: replaces the reporter that stands behind the filter (the default reporter when
// nothing was set). Returns the previous one.
PanicReporter set_panic_reporter(PanicReporter reporter);

}  // namespace quarvex
