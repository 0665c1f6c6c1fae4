#include "src/doc_line.h"

namespace quarvex {
namespace {

// Set at configure time; checked there to be a scheme, a host and an optional port.
constexpr std::string_view kDocsBaseUrl = QUARVEX_DOCS_BASE_URL;

}  // namespace

std::string doc_line(std::string_view native_name) {
  constexpr std::string_view kOpen = "This corresponds to [`";
  constexpr std::string_view kMiddle = "`](";
  constexpr std::string_view kPath = "/docs/manmaster/man3/";
  constexpr std::string_view kClose = ".html).";
  std::string line;
  line.reserve(kOpen.size() + kMiddle.size() + kDocsBaseUrl.size() + kPath.size() + kClose.size() +
               2 * native_name.size());
  line.append(kOpen).append(native_name).append(kMiddle).append(kDocsBaseUrl).append(kPath);
  line.append(native_name).append(kClose);
  return line;
}

}  // namespace quarvex
