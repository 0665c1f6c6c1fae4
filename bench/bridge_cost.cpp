// What one expansion costs in bridge traffic, measured through the simulated compiler.
//
//   quarvex-bridge-cost FILE...
//       For each file (one item with `#[corresponds(...)]`, named by its stem) and both bridge
//       families: round trips, request and reply bytes, and how many calls of each method.
//   quarvex-bridge-cost --repeat K [--family flat|grouped] FILE
//       Expands FILE once, then K times inside `expand_repeatedly`, for
//       `valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*expand_repeatedly*'`:
//       the collected instructions divided by K are the cost of one expansion (client and
//       simulated server together; the source is lexed once, outside the loop). Also prints
//       the item's tokens: every tree of it, a group counted once, at every depth.
//
// Every expansion must succeed without faults or error tokens; otherwise the exit status is 1.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/run.h"
#include "simhost/lexer.h"
#include "simhost/methods.h"
#include "simhost/sim_host.h"
#include "simhost/wire_bytes.h"

namespace quarvex::bench {
namespace {

constexpr std::string_view kUsage =
    "usage: quarvex-bridge-cost FILE...\n"
    "       quarvex-bridge-cost --repeat K [--family flat|grouped] FILE\n";

using MethodCounts = std::map<std::string, int>;

// The dispatch channel of one call with a tally in front: every request's method is counted
// before the simulated compiler serves it.
struct CountingChannel {
  abi::Closure inner;
  host::Family family;
  MethodCounts* counts;
};

abi::Buffer counting_call(void* env, abi::Buffer request) {
  auto* channel = static_cast<CountingChannel*>(env);
  simhost::ByteReader reader(std::span<const std::uint8_t>(request.data, request.len));
  std::string error;
  std::optional<simhost::Method> method = simhost::read_method(channel->family, reader, error);
  ++(*channel->counts)[method ? simhost::method_name(*method) : "unknown"];
  return channel->inner.call(channel->inner.env, request);
}

// The attribute's arguments and the item without it, as the compiler splits them.
struct SplitSource {
  std::string args, item;
};

std::optional<SplitSource> split_attribute_text(std::string_view source) {
  constexpr std::string_view kOpen = "#[corresponds(";
  std::size_t start = source.find(kOpen);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t close = source.find(")]", start);
  if (close == std::string_view::npos) return std::nullopt;
  SplitSource split;
  split.args = std::string(source.substr(start + kOpen.size(), close - start - kOpen.size()));
  split.item = std::string(source.substr(0, start)) + std::string(source.substr(close + 2));
  return split;
}

simhost::Expansion expand_counting(simhost::SimHost& sim, const SplitSource& source,
                                   MethodCounts& counts) {
  host::Family family = sim.family();
  abi::RunFunction run = run_function_for(family);
  return sim.call_raw(source.args, source.item, [&](abi::BridgeConfig config) {
    CountingChannel channel{config.dispatch, family, &counts};
    config.dispatch = abi::Closure{&counting_call, &channel};
    return run(config);
  });
}

// Empty when the expansion is a clean success; otherwise what went wrong.
std::string expansion_problem(const simhost::Expansion& e) {
  if (!e.source_error.empty()) return e.source_error;
  if (!e.faults.empty()) return "fault: " + e.faults.front();
  if (e.stats.repeated_group_fetches > 0) return "a group's trees were fetched twice";
  if (e.reply != simhost::Expansion::Reply::Ok) return "no Ok reply: " + e.panic_text;
  if (!e.errors.empty()) return "error tokens: " + e.errors.front().message;
  return {};
}

const char* family_name(host::Family family) {
  return family == host::Family::Flat ? "flat" : "grouped";
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string join_counts(const MethodCounts& counts) {
  std::string out;
  for (const auto& [name, count] : counts) {
    if (!out.empty()) out += ',';
    out += name + '=' + std::to_string(count);
  }
  return out;
}

// One row per file and family; the method tally comes from a second, counted expansion and
// must add up to the round trips of the plain one.
int report_traffic(const std::vector<std::string>& files) {
  std::cout << "shape\tfamily\tsource_bytes\tround_trips\trequest_bytes\treply_bytes\tmethods\n";
  for (const std::string& file : files) {
    std::optional<std::string> source = read_file(file);
    std::optional<SplitSource> split = source ? split_attribute_text(*source) : std::nullopt;
    if (!split) {
      std::cerr << file << ": cannot read an item with #[corresponds(...)]\n";
      return 1;
    }
    std::string shape = std::filesystem::path(file).stem().string();
    for (host::Family family : {host::Family::Flat, host::Family::Grouped}) {
      simhost::SimHost plain_host(family);
      simhost::Expansion plain = plain_host.expand(*source, file);
      simhost::SimHost counted_host(family);
      MethodCounts counts;
      simhost::Expansion counted = expand_counting(counted_host, *split, counts);
      std::string problem = expansion_problem(plain);
      if (problem.empty()) problem = expansion_problem(counted);
      int tallied = 0;
      for (const auto& entry : counts) tallied += entry.second;
      if (problem.empty() && tallied != plain.stats.round_trips) {
        problem = "method tally " + std::to_string(tallied) + " != round trips " +
                  std::to_string(plain.stats.round_trips);
      }
      if (!problem.empty()) {
        std::cerr << file << " (" << family_name(family) << "): " << problem << "\n";
        return 1;
      }
      std::cout << shape << '\t' << family_name(family) << '\t' << source->size() << '\t'
                << plain.stats.round_trips << '\t' << plain.stats.request_bytes << '\t'
                << plain.stats.reply_bytes << '\t' << join_counts(counts) << '\n';
    }
  }
  return 0;
}

std::size_t count_tokens(const std::vector<simhost::Tree>& trees) {
  std::size_t n = trees.size();
  for (const simhost::Tree& t : trees) {
    if (t.kind == simhost::Tree::Kind::Group) n += count_tokens(t.children);
  }
  return n;
}

// The measured region of the callgrind run: its name is what --toggle-collect matches.
[[gnu::noinline]] bool expand_repeatedly(simhost::SimHost& sim, const std::string& source,
                                         int times) {
  bool clean = true;
  for (int i = 0; i < times; ++i) {
    clean = expansion_problem(sim.expand(source)).empty() && clean;
  }
  return clean;
}

int report_repeated(const std::string& file, int times, host::Family family) {
  std::optional<std::string> source = read_file(file);
  if (!source) {
    std::cerr << file << ": cannot read\n";
    return 1;
  }
  simhost::SimHost sim(family);
  // The first call lexes the source and installs the panic filter: kept out of the loop.
  simhost::Expansion first = sim.expand(*source);
  std::string problem = expansion_problem(first);
  if (!problem.empty()) {
    std::cerr << file << ": " << problem << "\n";
    return 1;
  }
  if (!expand_repeatedly(sim, *source, times)) {
    std::cerr << file << ": a repeated expansion failed\n";
    return 1;
  }
  std::optional<SplitSource> split = split_attribute_text(*source);
  const std::size_t tokens = split ? count_tokens(simhost::lex(split->item, 0).trees) : 0;
  std::cout << "expansions\t" << times << "\ntokens\t" << tokens << "\nround_trips\t"
            << first.stats.round_trips << "\nrequest_bytes\t" << first.stats.request_bytes
            << "\nreply_bytes\t" << first.stats.reply_bytes << "\n";
  return 0;
}

int run(std::vector<std::string> args) {
  int repeat = 0;
  host::Family family = host::Family::Flat;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool has_value = i + 1 < args.size();
    if (arg == "--repeat" && has_value) {
      repeat = std::atoi(args[++i].c_str());
      if (repeat < 1) {
        std::cerr << kUsage;
        return 2;
      }
    } else if (arg == "--family" && has_value &&
               (args[i + 1] == "flat" || args[i + 1] == "grouped")) {
      family = args[++i] == "flat" ? host::Family::Flat : host::Family::Grouped;
    } else if (arg.starts_with("-")) {
      std::cerr << kUsage;
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || (repeat > 0 && files.size() != 1)) {
    std::cerr << kUsage;
    return 2;
  }
  return repeat > 0 ? report_repeated(files.front(), repeat, family) : report_traffic(files);
}

}  // namespace
}  // namespace quarvex::bench

int main(int argc, char** argv) {
  return quarvex::bench::run(std::vector<std::string>(argv + 1, argv + argc));
}
