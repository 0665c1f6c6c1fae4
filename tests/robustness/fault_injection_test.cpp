// Every request can fail: the simulated compiler fails the k-th request of each method an
// expansion makes, for every k, and the expansion must come back as the failure reply with
// the compiler's text (or, for a failed drop, which nothing waits on, as the same success),
// with no protocol fault and nothing terminated. Parsing, leftovers, the release of unread
// groups and printing all talk to the compiler, so each shape below takes another path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/sim_host.h"
#include "tests/variants.h"

namespace quarvex {
namespace {

using simhost::Expansion;
using simhost::Method;
using simhost::SimHost;

struct Shape {
  const char* name;
  const char* args;
  const char* item;
};

// `«...»` are invisible groups.
constexpr Shape kShapes[] = {
    {"wrapper", "xq_read",
     "pub fn read(&mut self, buf: &mut [u8]) -> Result<usize, Error> {\n"
     "    let n = unsafe { ffi::xq_read(self.raw, buf.as_mut_ptr(), buf.len()) };\n"
     "    if n < 0 { Err(Error::Io(n as i32)) } else { Ok(n as usize) }\n}"},
    {"outer attributes", "xq_len", "#[inline] #[must_use] pub fn len(&self) -> usize { 0 }"},
    {"attributes end in an invisible group", "xq_len",
     "«#[inline] pub» fn len(&self) -> usize { «self.n» }"},
    {"unread invisible groups", "xq_flags",
     "fn f() { m!(«a» «(b)»); let x = «[1, «2»]»; g(«x», «»); }"},
    {"error in the item", "xq_seek", "fn f() { let x = (1, 2 3); }"},
    {"leftover in a group", "xq_seek", "fn f(a: u8 b: u8) {}"},
    {"error in the arguments", "xq read", "fn f() {}"},
};

class FaultInjection : public testing::TestWithParam<host::Variant> {};

Expansion expand(host::Variant variant, const Shape& shape,
                 std::optional<simhost::Options::FailRequest> fail) {
  SimHost host(variant, simhost::Options{.invisible_groups = true, .fail_request = fail});
  return host.expand_streams(shape.args, shape.item);
}

TEST_P(FaultInjection, EveryFailedRequestComesBackAsTheFailureReply) {
  int injected = 0;
  for (const Shape& shape : kShapes) {
    const Expansion clean = expand(GetParam(), shape, std::nullopt);
    ASSERT_TRUE(clean.faults.empty()) << shape.name << ": " << clean.faults.front();
    ASSERT_EQ(clean.reply, Expansion::Reply::Ok) << shape.name;
    ASSERT_EQ(clean.live_streams_at_end, 0u) << shape.name;
    for (std::size_t m = 0; m < clean.requests_by_method.size(); ++m) {
      const auto method = static_cast<Method>(m);
      for (int k = 1; k <= clean.requests_by_method[m]; ++k) {
        SCOPED_TRACE(std::string(shape.name) + ": request " + std::to_string(k) + " of " +
                     simhost::method_name(method));
        const Expansion e = expand(GetParam(), shape, simhost::Options::FailRequest{method, k});
        ++injected;
        ASSERT_TRUE(e.injected_failure);
        EXPECT_TRUE(e.faults.empty()) << e.faults.front();
        if (method == Method::TsDrop && e.reply == Expansion::Reply::Ok) {
          // A drop that failed frees nothing: at most that one stream stays behind.
          EXPECT_EQ(e.output, clean.output);
          EXPECT_LE(e.live_streams_at_end, 1u);
          continue;
        }
        EXPECT_EQ(e.reply, Expansion::Reply::PanicWithText);
        EXPECT_EQ(e.panic_text, "injected failure");
      }
    }
  }
  // Every shape makes requests of several methods; the table is not empty by accident.
  EXPECT_GT(injected, 50);
}

INSTANTIATE_TEST_SUITE_P(Variants, FaultInjection, testing::ValuesIn(testing_support::kWireVariants),
                         testing_support::VariantName());

}  // namespace
}  // namespace quarvex
