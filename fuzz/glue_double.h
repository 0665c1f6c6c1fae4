// The Cargo package's glue, as small as the fuzz check needs: the table of host operations
// (host/glue_abi.h) served in process over the simulated compiler's token trees, with handle
// stores as the Rust glue keeps them (a literal read is kept and sent back as itself). It
// drives the engine's real glue entry point, so an input expands through the glue backend as
// well as through the bridge.
#pragma once

#include <cstddef>
#include <string>

#include "simhost/tokens.h"

namespace quarvex::fuzz {

struct GlueExpansion {
  bool panicked = false;
  std::string panic_text;
  std::string output;  // the result stream, printed as the simulated compiler prints it
  // Streams neither consumed nor dropped, besides the result.
  std::size_t live_streams = 0;
};

// Expands `#[corresponds(args)] item` through quarvex_glue_expand.
GlueExpansion expand_through_glue(const simhost::Stream& args, const simhost::Stream& item);

}  // namespace quarvex::fuzz
