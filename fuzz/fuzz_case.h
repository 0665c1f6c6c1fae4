// What one fuzz input stands for: the attribute's two streams, either as source text for the
// simulated compiler's lexer or as token trees built straight from the bytes (any spacing,
// invisible groups anywhere, tokens no lexer makes from text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "simhost/tokens.h"

namespace quarvex::fuzz {

struct FuzzCase {
  enum class Form { Text, Trees } form = Form::Text;
  // Form::Text: lexed with `«` `»` as invisible groups.
  std::string args_text, item_text;
  // Form::Trees.
  simhost::Stream args, item;
};

// The first byte chooses the form and how much of the streams the bytes make; the rest is
// the text, or the opcodes of the trees. Every byte string makes some case.
FuzzCase decode_case(std::span<const std::uint8_t> bytes);

}  // namespace quarvex::fuzz
