/*
 * Assembles the sentence in one measured write: the constructor adds up the exact length, picks
 * the inline buffer or the spill string, and copies the pieces in order, the name going in twice.
 */
#include "src/doc_line.h"

#include <cstring>

#include "host/literal_escape.h"

namespace quarvex {
namespace {

// Set at configure time; checked there to be a scheme, a host and an optional port.
constexpr std::string_view kDocsBaseUrl = QUARVEX_DOCS_BASE_URL;

constexpr std::string_view kOpen = "This corresponds to [`";
constexpr std::string_view kMiddle = "`](";
constexpr std::string_view kPath = "/docs/manmaster/man3/";
constexpr std::string_view kClose = ".html).";

constexpr bool is_plain(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E || c == '\\' || c == '"') return false;
  }
  return true;
}
// With the fixed pieces known to escape nothing, plain_ depends on the name alone.
static_assert(is_plain(kOpen) && is_plain(kMiddle) && is_plain(kDocsBaseUrl) && is_plain(kPath) &&
                  is_plain(kClose),
              "the sentence around the name escapes nothing");

char* put(char* at, std::string_view text) {
  // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

// put checks no bounds, so this sum must count every piece written below; a 7-byte name adds 14.
DocLine::DocLine(std::string_view native_name)
    : size_(kOpen.size() + kMiddle.size() + kDocsBaseUrl.size() + kPath.size() + kClose.size() +
            2 * native_name.size()),
      plain_(host::escapes_nothing(native_name)) {
  char* at = room_;
  if (size_ > sizeof room_) {
    spill_.resize(size_);
    at = spill_.data();
  }
  data_ = at;
  at = put(at, kOpen);
  at = put(at, native_name);
  at = put(at, kMiddle);
  at = put(at, kDocsBaseUrl);
  at = put(at, kPath);
  at = put(at, native_name);
  put(at, kClose);
}

std::string doc_line(std::string_view native_name) {
  return std::string(DocLine(native_name).text());
}

}  // namespace quarvex
