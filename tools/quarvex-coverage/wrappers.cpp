/*
 * Turns one source file into a list of wrappers by lexing it, finding the uses of the attribute
 * and expanding each on a simulated compiler. An expansion that is refused becomes the wrapper's
 * error; a second one on a plain probe function then shows whether the argument itself was at
 * fault. The host and the probe are set up once and serve every read.
 */
#include "tools/quarvex-coverage/wrappers.h"

#include "simhost/printer.h"
#include "tools/quarvex-coverage/attribute_finder.h"

namespace quarvex::coverage_tool {
namespace {

using simhost::Delimiter;
using simhost::Expansion;
using simhost::Stream;
using simhost::Tree;

// The source map normalises line ends; the compiler also drops a byte-order mark.
std::string_view without_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

// Looks through nested groups for an identifier equal to `name`. A mention is enough, called or
// not; the same text inside a string literal does not count.
bool mentions(const Stream& trees, std::string_view name) {
  for (const Tree& tree : trees) {
    if (tree.kind == Tree::Kind::Ident && tree.text == name) return true;
    if (tree.kind == Tree::Kind::Group && mentions(tree.children.trees(), name)) return true;
  }
  return false;
}

// The name after the item's `fn`, as written.
std::optional<std::string> function_name(const Stream& item) {
  // Comparing `i + 1` avoids the wrap-around that `size() - 1` would have on an empty item.
  // Requiring an identifier next passes over `fn(` in a function pointer type.
  for (std::size_t i = 0; i + 1 < item.size(); ++i) {
    if (item[i].is_ident("fn") && item[i + 1].kind == Tree::Kind::Ident) {
      return simhost::print_ident(item[i + 1]);
    }
  }
  return std::nullopt;
}

// The refusal a failed expansion stands for: the first error it reports, or the panic or
// fault that a compiler would report instead.
std::optional<std::string> refusal(const Expansion& e) {
  // Faults outrank panics and panics outrank reported errors; no value means the attribute
  // accepted the item.
  if (!e.faults.empty()) return "the attribute broke the bridge protocol: " + e.faults.front();
  if (e.reply == Expansion::Reply::PanicWithText) {
    return "custom attribute panicked: " + e.panic_text;
  }
  if (e.reply == Expansion::Reply::PanicWithoutText)
    return std::string("custom attribute panicked");
  if (!e.errors.empty()) return e.errors.front().message;
  return std::nullopt;
}

}  // namespace

WrapperReader::WrapperReader() : host_(host::Family::Flat, simhost::Options{.errors_only = true}) {
  // Loaded here so that `read` can reuse it for each refused use.
  auto probe = host_.load_source("fn probe() {}", "<probe>");
  probe_item_ = std::get<simhost::SimHost::LoadedSource>(probe).trees;
}

FileWrappers WrapperReader::read(std::string_view text, const std::string& shown) {
  FileWrappers result;
  auto loaded = host_.load_source(without_bom(text), shown);
  if (auto* failure = std::get_if<Expansion>(&loaded)) {
    const simhost::SpanInfo& at = *failure->source_error_span;
    result.lex_error = AttributeError{
        {shown, at.start.line, at.start.column}, at.end, failure->source_error_message};
    // A file that does not lex yields its error and no wrappers.
    return result;
  }
  const auto& source = std::get<simhost::SimHost::LoadedSource>(loaded);
  for (const AttributeUse& use : find_attribute_uses(source.trees)) {
    Wrapper wrapper;
    const simhost::SpanInfo site = host_.sources().info(use.call_site);
    wrapper.at = Location{shown, site.start.line, site.start.column};
    // A malformed use is never expanded, so it keeps neither a native name nor a function name,
    // only the error.
    if (use.form_error) {
      wrapper.error = AttributeError{wrapper.at, site.end, *use.form_error};
      result.wrappers.push_back(std::move(wrapper));
      continue;
    }
    wrapper.function_name = function_name(use.item);
    const Expansion expansion = host_.expand_trees(use.args, use.item, use.call_site);
    std::optional<std::string> refused = refusal(expansion);
    bool argument_ok = !refused;
    if (refused) {
      const simhost::CompileError* first =
          expansion.errors.empty() ? nullptr : &expansion.errors.front();
      // Placed at the first reported error, from the start of its first span to the end of its
      // last, or at the attribute when none was reported.
      wrapper.error =
          first != nullptr
              ? AttributeError{{shown, first->first.start.line, first->first.start.column},
                               first->last.end,
                               *refused}
              : AttributeError{wrapper.at, site.end, *refused};
      // The same argument on a function the attribute accepts tells whose error it is.
      argument_ok = !refusal(host_.expand_trees(use.args, probe_item_, use.call_site));
    }
    // A good name on an item the attribute refuses passes on the probe, so it is kept and still
    // counts towards coverage; a bad argument fails both times and leaves no name.
    if (argument_ok) wrapper.native_name = use.args.front().text;
    // The body is a brace group at the very end of the item, so a declaration ending in `;` is not
    // searched. Not being refused also guarantees that `native_name` was set just above.
    if (!refused && !use.item.empty() && use.item.back().kind == Tree::Kind::Group &&
        use.item.back().delimiter == Delimiter::Brace) {
      wrapper.body_mentions_name = mentions(use.item.back().children.trees(), *wrapper.native_name);
    }
    result.wrappers.push_back(std::move(wrapper));
  }
  return result;
}

}  // namespace quarvex::coverage_tool
