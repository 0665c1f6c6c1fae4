/*
 * Turns malformed replies into a panic: truncated ones, and bool bytes other than 0 or 1.
 */
#include "host/wire.h"

#include "host/panic.h"

namespace quarvex::host::wire {

bool Reader::boolean() {
  std::uint8_t v = u8();
  if (v > 1) panic("malformed bool in a reply from the compiler");
  return v == 1;
}

void Reader::truncated() {
  panic("truncated reply from the compiler");
}

}  // namespace quarvex::host::wire
