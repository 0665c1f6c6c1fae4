// How the simulated compiler reaches the engine: the direct plug-in's run function over one
// bridge variant, or the Cargo package's entry point through the glue's table of C functions,
// served by the glue double (glue_double.h) as the package's Rust glue serves it.
#pragma once

#include "bridge/protocol.h"

namespace quarvex::simhost {

class Way {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): every bridge variant is a way
  constexpr Way(host::Variant variant) : variant_(variant) {}
  static constexpr Way glue() { return Way(); }

  constexpr bool is_glue() const { return glue_; }
  // The bridge variant; the glue has none (the stable API is the same on every compiler).
  constexpr host::Variant variant() const { return variant_; }

  friend constexpr bool operator==(const Way&, const Way&) = default;

 private:
  constexpr Way() : variant_(host::Variant::Rustc1_95), glue_(true) {}

  host::Variant variant_;
  bool glue_ = false;
};

}  // namespace quarvex::simhost
