// The declarations tables of the variants built from declarations.cpp, in the order of
// host::Variant, under the names given to them in tests/link/CMakeLists.txt.
#pragma once

#include "bridge/abi.h"
#include "bridge/protocol.h"

#define QUARVEX_VARIANT(enumerator, ...)                                        \
  extern const quarvex::abi::ProcMacroSlice variant_table_##enumerator __asm__( \
      "__rustc_proc_macro_decls_link_" #enumerator "__");
#define QUARVEX_UNSUPPORTED_FROM(...)
#include "bridge/variants.def"
#undef QUARVEX_VARIANT

inline const quarvex::abi::ProcMacroSlice* const kVariantTables[quarvex::host::kVariantCount] = {
#define QUARVEX_VARIANT(enumerator, ...) &variant_table_##enumerator,
#include "bridge/variants.def"
#undef QUARVEX_VARIANT
};
#undef QUARVEX_UNSUPPORTED_FROM
