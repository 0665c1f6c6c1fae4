// Input nested deeper than the thread's stack allows ends the parse with an error instead of
// overflowing the stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "simhost/sim_host.h"

namespace quarvex::syntax {
namespace {

// Runs `body` on a thread with a stack of `bytes`.
void on_small_stack(std::size_t bytes, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(Nesting, TooDeepForTheStackIsAnErrorNotACrash) {
  const int depth = 1500;
  const std::string sources[] = {
      "#[corresponds(x)] fn f() { " + repeat("(", depth) + "x" + repeat(")", depth) + " }",
      "#[corresponds(x)] fn f(x: " + repeat("&", 20 * depth) + "u8) {}",
      "#[corresponds(x)] fn f(x: " + repeat("Vec<", depth) + "u8" + repeat(">", depth) + ") {}",
      "#[corresponds(x)] fn f() { x" + repeat(" = x", 20 * depth) + "; }",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 40));
    simhost::Expansion e;
    on_small_stack(512 * 1024, [&] { e = simhost::SimHost(host::Family::Flat).expand(source); });
    ASSERT_EQ(e.errors.size(), 1u) << e.output.substr(0, 200);
    EXPECT_EQ(e.errors[0].message, "nesting too deep");
  }
}

TEST(Nesting, LongChainsParseWithoutDeepRecursion) {
  // Prefix, postfix, binary and else-if chains are loops, not one frame per link.
  const int length = 4000;
  const std::string sources[] = {
      "#[corresponds(x)] fn f() { " + repeat("&", length) + repeat("-", length) + "x; }",
      "#[corresponds(x)] fn f() { x" + repeat(".y()?[0]", length) + "; }",
      "#[corresponds(x)] fn f() { x" + repeat(" + 1 * 2", length) + "; }",
      "#[corresponds(x)] fn f() { if a {} " + repeat("else if a {} ", length) + "}",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source.substr(0, 40));
    simhost::Expansion e;
    on_small_stack(256 * 1024, [&] { e = simhost::SimHost(host::Family::Flat).expand(source); });
    EXPECT_TRUE(e.errors.empty()) << e.errors[0].message;
    EXPECT_EQ(e.reply, simhost::Expansion::Reply::Ok);
  }
}

}  // namespace
}  // namespace quarvex::syntax
