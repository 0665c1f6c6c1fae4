#include "tools/quarvex-coverage/nearest_names.h"

#include <algorithm>
#include <utility>

namespace quarvex::coverage_tool {

std::size_t bounded_distance(std::string_view a, std::string_view b, std::size_t bound) {
  const std::size_t too_far = bound + 1;
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > bound) return too_far;
  // Three rows of the table: the swap of neighbours looks two rows back.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    std::size_t row_best = current[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
      row_best = std::min(row_best, best);
    }
    if (row_best > bound) return too_far;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[b.size()], too_far);
}

namespace {

// Each edit adds at most one letter and takes away at most one, so the letters one name has
// beyond the other never outnumber the distance: a check in one pass over the candidate that
// spares most candidates the table.
class LetterCounts {
 public:
  explicit LetterCounts(std::string_view name) : size_(name.size()) {
    for (unsigned char c : name) ++counts_[c];
  }
  bool may_be_within(std::string_view candidate, std::size_t bound) {
    std::size_t extra = 0;  // the candidate's letters beyond the name's
    for (unsigned char c : candidate) {
      if (counts_[c] <= 0) ++extra;
      --counts_[c];
    }
    for (unsigned char c : candidate) ++counts_[c];
    const std::size_t missing = size_ - (candidate.size() - extra);
    return std::max(extra, missing) <= bound;
  }

 private:
  std::size_t size_;
  int counts_[256] = {};
};

}  // namespace

std::vector<std::string> nearest_names(std::string_view name,
                                       const std::vector<std::string>& candidates,
                                       std::size_t limit) {
  const std::size_t bound = std::clamp<std::size_t>(name.size() / 3, 1, 3);
  LetterCounts letters(name);
  std::vector<std::pair<std::size_t, const std::string*>> near;
  for (const std::string& candidate : candidates) {
    if (!letters.may_be_within(candidate, bound)) continue;
    const std::size_t distance = bounded_distance(name, candidate, bound);
    if (distance <= bound) near.emplace_back(distance, &candidate);
  }
  std::sort(near.begin(), near.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : *x.second < *y.second;
  });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < near.size() && i < limit; ++i) names.push_back(*near[i].second);
  return names;
}

}  // namespace quarvex::coverage_tool
