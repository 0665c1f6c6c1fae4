#include "src/corresponds.h"

namespace quarvex {

// Placeholder until the parser lands: gives the item back unchanged.
host::TokenStream corresponds(host::TokenStream /*args*/, host::TokenStream item) {
  return item;
}

}  // namespace quarvex
