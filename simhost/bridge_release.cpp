/*
 * Keeps one constant row of bridge traits per host variant and hands out references into that
 * table. The enum value is the row index, so rows must stay in the enum's order; the static
 * assertion checks their number but not their order.
 */
#include "simhost/bridge_release.h"

#include <iterator>

namespace quarvex::simhost {
namespace {

using L = TagLayout;

// In the order of host::Variant.
// clang-format off
constexpr BridgeRelease kReleases[] = {
    // variant                      name                        layout                       reversed counters text   getter
    {host::Variant::Rustc1_82,      "rustc 1.82",               L::GroupedWithSourceFile,    true,    4,       false, true},
    {host::Variant::Rustc1_84,      "rustc 1.84",               L::GroupedWithSourceFile,    true,    4,       false, false},
    {host::Variant::Rustc1_88,      "rustc 1.88",               L::GroupedWithoutSourceFile, true,    3,       false, false},
    {host::Variant::Rustc1_92,      "rustc 1.92",               L::GroupedWithoutSourceFile, false,   3,       false, false},
    {host::Variant::Rustc1_95Early, "rustc 1.95 early nightly", L::Flat,                     false,   2,       false, false},
    {host::Variant::Rustc1_95,      "rustc 1.95",               L::Flat,                     false,   2,       true,  false},
};
// clang-format on
static_assert(std::size(kReleases) == host::kVariantCount);

}  // namespace

// The variant is used as an index without a range check, so it must be a declared one. The
// reference stays valid for the whole run.
const BridgeRelease& bridge_release(host::Variant variant) {
  return kReleases[static_cast<int>(variant)];
}

}  // namespace quarvex::simhost
