#include "fuzz/expansion_check.h"

#include <iterator>
#include <string_view>

#include "bridge/protocol.h"
#include "simhost/lexer.h"
#include "simhost/printer.h"
#include "simhost/sim_host.h"
#include "tests/expected_doc_line.h"

namespace quarvex::fuzz {
namespace {

using simhost::Expansion;

Expansion expand(simhost::Way way, const FuzzCase& c) {
  simhost::SimHost host(way, simhost::Options{.invisible_groups = true});
  if (c.form == FuzzCase::Form::Text) return host.expand_streams(c.args_text, c.item_text);
  return host.expand_trees(c.args, c.item);
}

// A stream's text as the simulated compiler lexes it; nullopt when it does not lex.
std::optional<simhost::Stream> lexed(std::string_view source) {
  std::string text;
  for (std::size_t i = 0; i < source.size(); ++i) {
    // The simulated compiler reads CRLF as LF, as the compiler does.
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
    text += source[i];
  }
  simhost::LexOptions options;
  options.invisible_groups = true;
  simhost::LexResult result = simhost::lex(text, 0, options);
  if (!result.ok()) return std::nullopt;
  return std::move(result.trees);
}

// The item as the simulated compiler prints it; nullopt when its text does not lex.
std::optional<std::string> printed_item(const FuzzCase& c) {
  if (c.form == FuzzCase::Form::Trees) return simhost::print_stream(c.item);
  std::optional<simhost::Stream> item = lexed(c.item_text);
  if (!item) return std::nullopt;
  return simhost::print_stream(*item);
}

// Whether taking the generated attributes (three, or two without the alias) out of `output`
// leaves `item`. Every place they could start is tried: the input may hold the same texts.
bool is_item_plus_generated(const std::string& output, const std::string& item) {
  constexpr std::string_view kStart = expected::kPrintedStart;
  constexpr std::string_view kAlias = " # [doc (alias = \"";
  auto leaves_item = [&](std::size_t start, std::size_t end) {
    std::string before = output.substr(0, start);
    std::string after = output.substr(end);
    if (!after.empty() && after[0] == ' ') after.erase(0, 1);
    if (after.empty() && !before.empty() && before.back() == ' ') before.pop_back();
    return before + after == item;
  };
  for (std::size_t start = output.find(kStart); start != std::string::npos;
       start = output.find(kStart, start + 1)) {
    // Identifiers and the base URL hold no quote, so the first `"]` ends the doc line.
    std::size_t end = output.find("\"]", start + kStart.size());
    if (end == std::string::npos) return false;
    end += 2;
    if (leaves_item(start, end)) return true;
    if (output.compare(end, kAlias.size(), kAlias) == 0) {
      std::size_t alias_end = output.find("\")]", end + kAlias.size());
      if (alias_end != std::string::npos && leaves_item(start, alias_end + 3)) return true;
    }
  }
  return false;
}

std::string check_one(const char* family, const Expansion& e,
                      const std::optional<std::string>& item) {
  std::string at = std::string(family) + ": ";
  if (!e.faults.empty()) return at + "protocol fault: " + e.faults.front();
  if (e.stats.repeated_group_fetches > 0) return at + "a group's trees were fetched twice";
  if (e.reply != Expansion::Reply::Ok) return at + "no success reply: " + e.panic_text;
  if (e.live_streams_at_end != 0) {
    return at + std::to_string(e.live_streams_at_end) + " stream(s) left undropped";
  }
  if (!e.errors.empty()) {
    if (e.errors.size() != 1) return at + "more than one compile_error!";
    if (e.errors[0].message.empty()) return at + "an empty error message";
    return {};
  }
  if (item && !is_item_plus_generated(e.output, *item)) {
    return at + "the output is not the input plus the attributes:\n  output: " + e.output +
           "\n  input:  " + *item;
  }
  return {};
}

bool same_errors(const Expansion& a, const Expansion& b) {
  if (a.errors.size() != b.errors.size()) return false;
  for (std::size_t i = 0; i < a.errors.size(); ++i) {
    if (a.errors[i].message != b.errors[i].message || a.errors[i].first != b.errors[i].first ||
        a.errors[i].last != b.errors[i].last) {
      return false;
    }
  }
  return true;
}

// The same case through the Cargo package's glue backend, served by the simulated compiler's
// glue double: the flat family's output and errors, nothing the glue would refuse, and every
// stream consumed.
std::string check_glue(const FuzzCase& c, const Expansion& flat) {
  const Expansion glue = expand(simhost::Way::glue(), c);
  if (!glue.source_error.empty()) return {};
  if (glue.reply != Expansion::Reply::Ok) return "glue: no success: " + glue.panic_text;
  if (!glue.faults.empty()) return "glue: " + glue.faults.front();
  if (glue.live_streams_at_end != 0) {
    return "glue: " + std::to_string(glue.live_streams_at_end) + " stream(s) left undropped";
  }
  if (glue.output != flat.output || !same_errors(glue, flat)) {
    return "the glue disagrees with the flat family:\n  glue: " + glue.output +
           "\n  flat: " + flat.output;
  }
  return {};
}

}  // namespace

// The variants besides the two families' defaults; each case also runs on one of them, chosen
// by its size, so that a run covers every variant at little more than the cost of two.
constexpr host::Variant kOtherVariants[] = {host::Variant::Rustc1_88, host::Variant::Rustc1_92,
                                            host::Variant::Rustc1_95Early};

host::Variant other_variant(const FuzzCase& c) {
  const std::size_t size = c.args_text.size() + c.item_text.size() + c.args.size() + c.item.size();
  return kOtherVariants[size % std::size(kOtherVariants)];
}

std::string check_case(const FuzzCase& c) {
  Expansion grouped = expand(host::default_variant(host::Family::Grouped), c);
  Expansion flat = expand(host::default_variant(host::Family::Flat), c);
  // Text that does not lex never reaches the library.
  if (!grouped.source_error.empty() || !flat.source_error.empty()) return {};
  std::optional<std::string> item = printed_item(c);
  if (std::string failure = check_one("grouped", grouped, item); !failure.empty()) return failure;
  if (std::string failure = check_one("flat", flat, item); !failure.empty()) return failure;
  if (grouped.output != flat.output || !same_errors(grouped, flat)) {
    return "the families disagree:\n  grouped: " + grouped.output + "\n  flat:    " + flat.output;
  }
  if (std::string failure = check_glue(c, flat); !failure.empty()) return failure;
  const host::Variant variant = other_variant(c);
  const std::string name = std::string("variant ") + host::protocol_for(variant).name;
  Expansion other = expand(variant, c);
  if (std::string failure = check_one(name.c_str(), other, item); !failure.empty()) return failure;
  if (other.output != flat.output || !same_errors(other, flat)) {
    return name + " disagrees with the flat family:\n  " + other.output +
           "\n  flat: " + flat.output;
  }
  return {};
}

}  // namespace quarvex::fuzz
