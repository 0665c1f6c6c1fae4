/*
 * Sets the wrappers found in a crate against the exported functions and sorts the mismatches into
 * lists. One pass over the wrappers marks exported names as used, gathers wrappers by name and
 * files the errors; two later passes turn the marks into coverage and the groups into shared
 * names. The lookup is a binary search, so `exported` must arrive sorted and distinct.
 */
#include "tools/quarvex-coverage/findings.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "tools/quarvex-coverage/nearest_names.h"

namespace quarvex::coverage_tool {

std::string Findings::coverage_percent() const {
  // Integer division cuts rather than rounds: 2 of 3 gives 666 and prints "66.6", 1999 of 2000
  // gives 999 and prints "99.9".
  const std::size_t tenths = exported == 0 ? 1000 : covered * 1000 / exported;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

Findings find_problems(const std::vector<FileWrappers>& files,
                       const std::vector<std::string>& exported) {
  Findings findings;
  findings.files = files.size();
  findings.exported = exported.size();
  std::vector<bool> named(exported.size(), false);
  // Points into `files`, which must stay unchanged until the groups are copied out below.
  std::map<std::string, std::vector<const Wrapper*>> by_name;
  // A misspelling used on several wrappers is looked up once.
  std::unordered_map<std::string, std::vector<std::string>> suggestions;

  for (const FileWrappers& file : files) {
    if (file.lex_error) findings.unlexed_files.push_back(*file.lex_error);
    for (const Wrapper& wrapper : file.wrappers) {
      ++findings.wrappers;
      if (wrapper.error) findings.attribute_errors.push_back(*wrapper.error);
      // The wrapper still counts and its error is kept, but without a name there is nothing to
      // look up.
      if (!wrapper.native_name) continue;
      const std::string& name = *wrapper.native_name;
      by_name[name].push_back(&wrapper);
      auto found = std::lower_bound(exported.begin(), exported.end(), name);
      if (found != exported.end() && *found == name) {
        named[found - exported.begin()] = true;
        // A name that points nowhere is wrong already; its body is not held against it too.
        if (!wrapper.error && !wrapper.body_mentions_name) findings.never_called.push_back(wrapper);
      } else {
        auto [entry, fresh] = suggestions.try_emplace(name);
        // An empty result is cached too, so a name with no near match is not searched again.
        if (fresh) entry->second = nearest_names(name, exported);
        findings.unknown_names.push_back(UnknownName{wrapper, entry->second});
      }
    }
  }
  for (std::size_t i = 0; i < exported.size(); ++i) {
    if (named[i]) {
      ++findings.covered;
    } else {
      findings.uncovered.push_back(exported[i]);
    }
  }
  for (const auto& [name, wrappers] : by_name) {
    if (wrappers.size() < 2) continue;
    SharedName shared{name, {}};
    for (const Wrapper* wrapper : wrappers) shared.wrappers.push_back(*wrapper);
    findings.shared_names.push_back(std::move(shared));
  }
  return findings;
}

}  // namespace quarvex::coverage_tool
