/*
 * Writes the findings as one JSON object, built by hand from text fragments. The small helpers
 * return either a whole value or bare members without braces, which lets callers splice them into
 * a larger object. Strings from the input go through `json_string` for quoting, while counts are
 * written as they are.
 */
#include "tools/quarvex-coverage/json_report.h"

#include <ostream>

#include "tools/quarvex-expand/json_text.h"

namespace quarvex::coverage_tool {
namespace {

using expand_tool::json_string;

// Bare members with no braces and no comma at either end; the caller supplies both.
std::string location(const Location& at) {
  return "\"file\":" + json_string(at.file) + ",\"line\":" + std::to_string(at.line) +
         ",\"column\":" + std::to_string(at.column);
}

// A missing native name drops the `name` key, but a missing function name is written as `null`, so
// readers can count on `function` being there.
std::string wrapper_fields(const Wrapper& w) {
  std::string text = w.native_name ? "\"name\":" + json_string(*w.native_name) + "," : "";
  text += "\"function\":";
  text += w.function_name ? json_string(*w.function_name) : "null";
  return text + "," + location(w.at);
}

std::string error_object(const AttributeError& e) {
  return "{\"message\":" + json_string(e.message) + "," + location(e.at) +
         ",\"end_line\":" + std::to_string(e.end.line) +
         ",\"end_column\":" + std::to_string(e.end.column) + "}";
}

std::string names(const std::vector<std::string>& list) {
  std::string text = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += (i == 0 ? "" : ",") + json_string(list[i]);
  }
  return text + "]";
}

// Writes `[item, item, ...]` with one item a line.
template <class List, class Item>
void array(std::ostream& out, const char* key, const List& list, Item item) {
  // Opens with a comma, so a member must already have been written before the first call. Two
  // items give `[`, two indented lines and `]` on its own line; an empty list gives `[]`.
  out << ",\n\"" << key << "\":[";
  for (std::size_t i = 0; i < list.size(); ++i) out << (i == 0 ? "\n  " : ",\n  ") << item(list[i]);
  out << (list.empty() ? "]" : "\n]");
}

}  // namespace

void write_json_report(const Findings& f, const std::vector<std::string>& libraries,
                       ExitStatus status, std::ostream& out) {
  // Leaves the object open for the arrays below. The percentage goes out unquoted, as a JSON
  // number such as 66.6.
  out << "{\"version\":1,\"exit_status\":" << static_cast<int>(status)
      << ",\n\"libraries\":" << names(libraries) << ",\"files\":" << f.files
      << ",\"wrappers\":" << f.wrappers << ",\"exported\":" << f.exported
      << ",\"covered\":" << f.covered << ",\"coverage_percent\":" << f.coverage_percent();
  array(out, "unknown_names", f.unknown_names, [](const UnknownName& u) {
    return "{" + wrapper_fields(u.wrapper) + ",\"suggestions\":" + names(u.suggestions) + "}";
  });
  array(out, "never_called", f.never_called,
        [](const Wrapper& w) { return "{" + wrapper_fields(w) + "}"; });
  array(out, "uncovered", f.uncovered, [](const std::string& n) { return json_string(n); });
  array(out, "shared_names", f.shared_names, [](const SharedName& s) {
    std::string text = "{\"name\":" + json_string(s.name) + ",\"wrappers\":[";
    for (std::size_t i = 0; i < s.wrappers.size(); ++i) {
      const Wrapper& w = s.wrappers[i];
      // The `std::string` is needed because two character literals cannot be joined with `+`.
      text += (i == 0 ? "{" : ",{") + std::string("\"function\":") +
              (w.function_name ? json_string(*w.function_name) : "null") + "," + location(w.at) +
              "}";
    }
    return text + "]}";
  });
  array(out, "attribute_errors", f.attribute_errors, error_object);
  array(out, "unlexed_files", f.unlexed_files, error_object);
  out << "\n}\n";
}

}  // namespace quarvex::coverage_tool
