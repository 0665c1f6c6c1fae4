/*
 * Turns malformed or truncated input met by Reader into a panic that unwinds.
 */
#include "bridge/wire.h"

#include "host/panic.h"

namespace quarvex::host::wire {

void Reader::malformed_bool() {
  panic("malformed bool in a reply from the compiler");
}

void Reader::truncated() {
  panic("truncated reply from the compiler");
}

}  // namespace quarvex::host::wire
