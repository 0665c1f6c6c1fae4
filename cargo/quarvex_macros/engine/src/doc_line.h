// The sentence that links a function to its native manual page.
#pragma once

#include <string>
#include <string_view>

namespace quarvex {

// "This corresponds to [`N`](BASE/docs/manmaster/man3/N.html)." with N as given (the
// caller passes a raw identifier's name without its `r#`).
std::string doc_line(std::string_view native_name);

}  // namespace quarvex
