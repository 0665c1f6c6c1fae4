/*
 * Checks the possible outcomes of an expansion in a fixed order, and the first that applies
 * decides the exit status: unusable source, protocol faults, a panic, compile errors, then the
 * printed result. Results and located errors go to `out`, as text or as one JSON object.
 * Diagnostics, faults and source errors without a position go to `err` as plain text even in JSON
 * mode, so `out` stays empty for statuses 2 and 3.
 */
#include "tools/quarvex-expand/report.h"

#include <ostream>

#include "tools/quarvex-expand/json_text.h"

namespace quarvex::expand_tool {
namespace {

std::string json_position(const simhost::Position& p) {
  std::string text = "[";
  text.append(std::to_string(p.line)).append(",").append(std::to_string(p.column)).append("]");
  return text;
}

// An error the compiler would report at a source range.
int report_error(const std::string& message, const simhost::SpanInfo& first,
                 const simhost::SpanInfo& last, const std::string& file, bool json,
                 std::ostream& out) {
  // JSON carries both ends of the range, from the start of `first` to the end of `last`; the text
  // form shows only the start.
  if (json) {
    out << "{\"ok\":false,\"message\":" << json_string(message)
        << ",\"start\":" << json_position(first.start) << ",\"end\":" << json_position(last.end)
        << "}\n";
  } else {
    out << "error: " << message << "\n  --> " << file << ":" << first.start.line << ":"
        << first.start.column << "\n";
  }
  return kExpansionError;
}

}  // namespace

int report(const simhost::Expansion& e, const std::string& file, bool json, std::ostream& out,
           std::ostream& err) {
  if (!e.source_error.empty()) {
    if (e.source_error_span) {
      // A lexing error: the compiler reports it before any macro runs.
      return report_error(e.source_error_message, *e.source_error_span, *e.source_error_span, file,
                          json, out);
    }
    err << "quarvex-expand: " << file << ": " << e.source_error_message << "\n";
    return kBadInput;
  }
  // Diagnostics the compiler would print beside the expansion; an error among them fails the
  // build even when the expansion itself succeeded.
  bool failed_build = false;
  // Diagnostics are printed before the checks below, so they appear even when a fault or panic
  // decides the status.
  for (const std::string& diagnostic : e.diagnostics) {
    err << diagnostic << "\n";
    failed_build = failed_build || diagnostic.starts_with("error:");
  }
  // Faults are tested before the reply and the output, so a run that broke the protocol is never
  // reported as expanded.
  if (!e.faults.empty()) {
    err << "quarvex-expand: the plug-in broke the bridge protocol (a real compiler would "
           "abort or report an internal error):\n";
    for (const std::string& fault : e.faults) err << "  " << fault << "\n";
    return kProtocolFault;
  }
  switch (e.reply) {
    case simhost::Expansion::Reply::PanicWithText:
    case simhost::Expansion::Reply::PanicWithoutText: {
      std::string message = "custom attribute panicked";
      if (e.reply == simhost::Expansion::Reply::PanicWithText) {
        message += ": " + e.panic_text;
      }
      if (json) {
        out << "{\"ok\":false,\"message\":" << json_string(message) << "}\n";
      } else {
        out << "error: " << message << "\n";
      }
      return kExpansionError;
    }
    case simhost::Expansion::Reply::Ok:
    case simhost::Expansion::Reply::OkNone:
      break;
  }
  if (!e.errors.empty()) {
    const simhost::CompileError& first = e.errors.front();
    // Only the first compile error is reported, which keeps the JSON output to a single object.
    return report_error(first.message, first.first, first.last, file, json, out);
  }
  // After an error diagnostic the expanded text is still printed, but with `"ok":false` in JSON
  // and status 1 in either mode.
  if (json) {
    out << "{\"ok\":" << (failed_build ? "false" : "true")
        << ",\"output\":" << json_string(e.output) << "}\n";
  } else {
    out << e.output << "\n";
  }
  return failed_build ? kExpansionError : kExpanded;
}

}  // namespace quarvex::expand_tool
