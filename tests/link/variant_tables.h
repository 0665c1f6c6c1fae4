// The declarations tables of the variants built from declarations.cpp, in the order of
// host::Variant, under the ids given to them in tests/link/CMakeLists.txt.
#pragma once

#include "bridge/abi.h"
#include "bridge/protocol.h"

extern const quarvex::abi::ProcMacroSlice variant_table_1 __asm__(
    "__rustc_proc_macro_decls_0000000000000001__");
extern const quarvex::abi::ProcMacroSlice variant_table_2 __asm__(
    "__rustc_proc_macro_decls_0000000000000002__");
extern const quarvex::abi::ProcMacroSlice variant_table_3 __asm__(
    "__rustc_proc_macro_decls_0000000000000003__");
extern const quarvex::abi::ProcMacroSlice variant_table_4 __asm__(
    "__rustc_proc_macro_decls_0000000000000004__");
extern const quarvex::abi::ProcMacroSlice variant_table_5 __asm__(
    "__rustc_proc_macro_decls_0000000000000005__");
extern const quarvex::abi::ProcMacroSlice variant_table_6 __asm__(
    "__rustc_proc_macro_decls_0000000000000006__");

inline const quarvex::abi::ProcMacroSlice* const kVariantTables[quarvex::host::kVariantCount] = {
    &variant_table_1, &variant_table_2, &variant_table_3,
    &variant_table_4, &variant_table_5, &variant_table_6};
