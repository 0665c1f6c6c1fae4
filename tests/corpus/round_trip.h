// One function of the corpus through the simulated compiler: it must be accepted and come
// back token for token, with only the three generated attributes inserted after its outer
// attributes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/protocol.h"
#include "simhost/sim_host.h"
#include "simhost/source_map.h"
#include "simhost/tokens.h"

namespace quarvex::corpus {

// Why a function did not come back as expected. `kind` groups failures in the summary:
// the parser's message, "output differs", a fault or a panic.
struct RoundTripFailure {
  std::string kind;
  std::string detail;  // with positions in the function's own file
};

class RoundTrip {
 public:
  // `base_url`: the documentation base URL the library was built with.
  RoundTrip(std::string native_name, std::string_view base_url);

  // `text` is the function's source from its first outer attribute to its closing brace,
  // `trees` its tokens as lexed in its file, of which the first `outer_attribute_trees` are
  // outer attributes; `origin` is where `text` starts in the file.
  std::optional<RoundTripFailure> check(simhost::SimHost& host, std::string_view text,
                                        std::span<const simhost::Tree> trees,
                                        std::size_t outer_attribute_trees,
                                        simhost::Position origin) const;

  // The check for a function that is expected to be refused: an error comes back.
  std::optional<RoundTripFailure> check_refused(simhost::SimHost& host,
                                                std::string_view text) const;

  // What the expansion must print for that function.
  std::string expected_output(std::span<const simhost::Tree> trees,
                              std::size_t outer_attribute_trees) const;

 private:
  std::string source(std::string_view text) const;

  std::string attribute_;      // `#[corresponds(N)]` and a line break
  simhost::Stream generated_;  // the three attributes the expansion inserts
};

}  // namespace quarvex::corpus
