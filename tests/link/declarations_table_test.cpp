// The declarations table as the compiler reads it: one 56-byte attribute entry named
// "corresponds", a Client record whose first word leads to handle counters that all read 1,
// and 16 reserved zero bytes. Checked on the built plug-in (loaded the way rustc loads it) and
// on declarations.cpp built for each bridge variant.
#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "bridge/abi.h"
#include "quarvex/host_compiler.h"
#include "quarvex/plugin_symbols.h"
#include "bridge/run.h"
#include "tests/link/variant_tables.h"

using quarvex::abi::ProcMacroSlice;

namespace {

struct Variant {
  int counters;
  bool getter;
};

const void* counters_of(const quarvex::abi::Client& client, bool getter) {
  if (!getter) return client.handle_counters.address;
  auto get = client.handle_counters.getter;
  const void* first = get();
  EXPECT_EQ(get(), first) << "the getter must return the same address every call";
  return first;
}

// Checks the table byte by byte, as the compiler's side of the ABI sees it.
void expect_table(const ProcMacroSlice& table, Variant variant) {
  ASSERT_EQ(table.len, 1u);
  ASSERT_NE(table.entries, nullptr);
  const quarvex::abi::ProcMacroAttr& entry = table.entries[0];

  std::array<std::uint8_t, 56> bytes;
  std::memcpy(bytes.data(), &entry, bytes.size());
  EXPECT_EQ(bytes[0], 1) << "kind tag: attribute";
  for (int i = 1; i < 8; ++i) EXPECT_EQ(bytes[i], 0) << "tag byte " << i;
  for (int i = 40; i < 56; ++i) EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;

  EXPECT_EQ(std::string(entry.name.data, entry.name.len), "corresponds");
  EXPECT_NE(entry.client.run, nullptr);
  ASSERT_NE(entry.client.handle_counters.word(), nullptr);

  const void* counters = counters_of(entry.client, variant.getter);
  auto count = static_cast<std::size_t>(variant.counters);
  std::array<std::uint32_t, 4> values{};
  std::memcpy(values.data(), counters, count * sizeof(std::uint32_t));
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(values[i], 1u) << "counter " << i;
}

TEST(DeclarationsTable, EveryVariantHasItsCountersRecordAndRunFunction) {
  for (int i = 0; i < quarvex::host::kVariantCount; ++i) {
    auto variant = static_cast<quarvex::host::Variant>(i);
    const quarvex::host::Protocol& protocol = quarvex::host::protocol_for(variant);
    SCOPED_TRACE(protocol.name);
    const ProcMacroSlice& table = *kVariantTables[i];
    expect_table(table, {protocol.handle_counters,
                         protocol.client_record == quarvex::host::ClientRecord::CountersGetter});
    EXPECT_EQ(table.entries[0].client.run, quarvex::run_function_for(variant));
  }
}

// Every address in the loaded table must lie inside the plug-in itself.
std::string file_of(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "?";
  return info.dli_fname;
}

TEST(DeclarationsTable, BuiltPluginAsTheCompilerLoadsIt) {
  void* plugin = dlopen(QUARVEX_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  const auto* table = static_cast<const ProcMacroSlice*>(dlsym(plugin, QUARVEX_DECLS_SYMBOL));
  ASSERT_NE(table, nullptr) << dlerror();
  expect_table(*table, {QUARVEX_HOST_HANDLE_COUNTERS, QUARVEX_HOST_COUNTERS_GETTER == 1});

  const std::string self = file_of(table);
  EXPECT_NE(self.find("libquarvex_macros.so"), std::string::npos) << self;
  const auto& client = table->entries[0].client;
  EXPECT_EQ(file_of(reinterpret_cast<const void*>(client.run)), self);
  EXPECT_EQ(file_of(client.handle_counters.word()), self);
  // The library is never unloaded by the compiler either; keep it loaded.
}

}  // namespace
