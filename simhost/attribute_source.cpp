/*
 * Finds the first `#[corresponds...]` among the top-level trees and splits the source into its
 * arguments and the remaining item. Trees are examined in adjacent pairs, `#` and bracket group,
 * so an attribute nested inside a group is not found.
 */
#include "simhost/attribute_source.h"

namespace quarvex::simhost {
namespace {

// Length of the attribute path at the start of a bracket group's content; 0 if it is not ours.
std::size_t corresponds_path_length(const Stream& content) {
  // The result counts trees, not characters: `quarvex_macros::corresponds` is four, since `::`
  // makes two.
  if (!content.empty() && content[0].is_ident("corresponds")) return 1;
  if (content.size() >= 4 && content[0].is_ident("quarvex_macros") && content[1].is_punct(':') &&
      content[1].joint && content[2].is_punct(':') && content[3].is_ident("corresponds")) {
    return 4;
  }
  return 0;
}

}  // namespace

std::variant<AttributeInvocation, std::string> split_attribute(Stream trees) {
  for (std::size_t i = 0; i + 1 < trees.size(); ++i) {
    const Tree& pound = trees[i];
    const Tree& group = trees[i + 1];
    if (!pound.is_punct('#') || group.kind != Tree::Kind::Group ||
        group.delimiter != Delimiter::Bracket) {
      continue;
    }
    std::size_t path = corresponds_path_length(group.children);
    if (path == 0) continue;
    AttributeInvocation call;
    // What follows the path must be nothing, which leaves `args` empty, or one visibly delimited
    // group.
    std::size_t rest = group.children.size() - path;
    if (rest == 1 && group.children[path].kind == Tree::Kind::Group &&
        group.children[path].delimiter != Delimiter::None) {
      call.args = group.children[path].children;
    } else if (rest != 0) {
      return std::string("the `corresponds` attribute takes its arguments in parentheses");
    }
    call.attribute = SpanData{pound.span.file, pound.span.lo, group.span.hi, SyntaxContext::Root};
    for (std::size_t k = 0; k < trees.size(); ++k) {
      // Only this one pair is dropped; a second `corresponds` attribute stays in the item.
      if (k != i && k != i + 1) call.item.push_back(std::move(trees[k]));
    }
    return call;
  }
  return std::string("no `#[corresponds(...)]` attribute in the source");
}

}  // namespace quarvex::simhost
