// The sentence that links a function to its native manual page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvex {

// "This corresponds to [`N`](BASE/docs/manmaster/man3/N.html)." with N as given (the
// caller passes a raw identifier's name without its `r#`).
std::string doc_line(std::string_view native_name);

// The same sentence in storage of its own: on the stack for any name of usual length, so that
// an expansion makes no heap allocation for it.
class DocLine {
 public:
  explicit DocLine(std::string_view native_name);
  DocLine(const DocLine&) = delete;
  DocLine& operator=(const DocLine&) = delete;

  std::string_view text() const { return {data_, size_}; }
  // Whether the sentence escapes nothing in a string literal (printable ASCII without `\` or
  // `"`): so it does when the name does, the rest being such text.
  bool plain() const { return plain_; }

 private:
  char room_[256];
  std::string spill_;  // for a longer name
  const char* data_;
  std::size_t size_;
  bool plain_;
};

}  // namespace quarvex
