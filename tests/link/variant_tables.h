// The declarations tables of the variants built from declarations.cpp, under the ids given to
// them in tests/link/CMakeLists.txt.
#pragma once

#include "host/abi.h"

extern const quarvex::abi::ProcMacroSlice grouped_getter_table __asm__(
    "__rustc_proc_macro_decls_0000000000000821__");
extern const quarvex::abi::ProcMacroSlice grouped_address_table __asm__(
    "__rustc_proc_macro_decls_0000000000000851__");
extern const quarvex::abi::ProcMacroSlice flat_address_table __asm__(
    "__rustc_proc_macro_decls_0000000000000951__");
