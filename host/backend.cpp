/*
 * Implements the default splice and record operations on top of a backend's own into_trees and
 * concat_trees, and holds the per-thread pointer to the backend in use. CurrentBackend guards form
 * a chain through that pointer, so nested guards must end in reverse order of creation.
 */
#include "host/backend.h"

#include <iterator>

#include "host/panic.h"
#include "host/tree_records.h"

namespace quarvex::host {
namespace detail {

constinit thread_local Backend* t_current_backend = nullptr;

void no_current_backend() {
  panic("procedural macro API is used outside of a procedural macro");
}

}  // namespace detail

std::uint32_t Backend::splice_trees(std::uint32_t stream, std::size_t at,
                                    std::span<TokenTree> trees) {
  return concat_with_trees_at(into_trees(stream), at, trees);
}

std::uint32_t Backend::concat_with_trees_at(std::vector<TokenTree> all, std::size_t at,
                                            std::span<TokenTree> trees) {
  // Equality is allowed: `at` equal to the size appends.
  if (at > all.size()) panic("trees inserted past the end of a stream");
  // Inserting [x] at 1 into [a, b] gives [a, x, b]; the caller's span is left with moved-from
  // trees.
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(trees.begin()),
             std::make_move_iterator(trees.end()));
  // Base 0 is the empty stream, so the result holds just these trees.
  return concat_trees(0, all);
}

void Backend::into_records(std::uint32_t stream, TreeRecords& records) {
  std::vector<TokenTree> trees = into_trees(stream);
  records.expect(trees.size());
  for (TokenTree& tree : trees) {
    if (tree.is_group()) {
      Group& g = tree.group();
      // The raw handle passes to `records`, so the group must give up its stream before `trees` is
      // destroyed.
      records.group(g.delimiter(), g.take_stream(), g.delim_span());
    } else if (tree.is_punct()) {
      const Punct& p = tree.punct();
      records.punct(p.as_char(), p.spacing(), p.span());
    } else if (tree.is_ident()) {
      const Ident& i = tree.ident();
      records.ident(i.name(), i.is_raw(), i.span());
    } else {
      records.literal(tree.literal());
    }
  }
}

CurrentBackend::CurrentBackend(Backend& backend) : previous_(detail::t_current_backend) {
  detail::t_current_backend = &backend;
}

CurrentBackend::~CurrentBackend() {
  // The outermost guard puts back null, which makes is_available false again.
  detail::t_current_backend = previous_;
}

bool is_available() {
  return detail::t_current_backend != nullptr;
}

}  // namespace quarvex::host
