// The library's one failure that unwinds: a panic, caught only at the run function.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace quarvex {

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
[[noreturn]] void panic(const char* static_text,
                        std::source_location where = std::source_location::current());
[[noreturn]] void panic(std::string owned_text,
                        std::source_location where = std::source_location::current());
[[noreturn]] void panic_without_text(std::source_location where = std::source_location::current());

// Raises the panic that stands for a failed host operation: never reported, only unwound.
[[noreturn]] void raise_host_failure(Panic panic);

// A panic that cannot unwind: the report always goes through, then the process aborts.
[[noreturn]] void panic_nounwind(const char* static_text,
                                 std::source_location where = std::source_location::current());

// Reporting: a reporter gets every panic raised through `panic`. The default one writes a
// report like the Rust runtime's to standard error.
struct PanicReport {
  const Panic& panic;
  std::source_location where;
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
