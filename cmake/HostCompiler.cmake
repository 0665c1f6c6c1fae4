# The host compiler the plug-in is built for. Its release decides the bridge variant (the tags,
# argument order, Client record and counters of cmake/BridgeVariants.cmake); it must match the
# compiler exactly, since nothing in the bridge announces a version.
#
# Results for QUARVEX_RUSTC: QUARVEX_HOST_RELEASE, QUARVEX_HOST_VERSION (the `rustc -V` text),
# QUARVEX_HOST_VARIANT with its fields, and the header generated/quarvex/host_compiler.h in the
# build tree. The functions serve the real-compiler tests too, which build one plug-in per
# compiler.

include("${CMAKE_CURRENT_LIST_DIR}/BridgeVariants.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/BridgeSource.cmake")

# Seconds that a question to rustc may take: `rustc -vV` answers at once, but a rustup proxy
# may first install a toolchain, and a broken wrapper may never answer.
if(NOT DEFINED QUARVEX_RUSTC_TIMEOUT)
  set(QUARVEX_RUSTC_TIMEOUT 60)
endif()

# quarvex_platform_of(<triple> <pointer size or ""> <out>): the platform a target triple names,
# as "<arch>-<os>-<libc>", in one spelling for Rust's triples and the C++ compilers' (-dumpmachine):
# x86_64-unknown-linux-gnu and x86_64-linux-gnu are both x86_64-linux-gnu; i586 and i686 are x86.
# A pointer size of 4 on x86_64 (g++ -m32) is x86.
function(quarvex_platform_of triple pointer_size out)
  string(REPLACE "-" ";" _parts "${triple}")
  list(GET _parts 0 _arch)
  if(_arch MATCHES "^i[3-6]86$")
    set(_arch x86)
  elseif(_arch STREQUAL "amd64")
    set(_arch x86_64)
  elseif(_arch STREQUAL "arm64")
    set(_arch aarch64)
  endif()
  if(_arch STREQUAL "x86_64" AND pointer_size STREQUAL "4")
    set(_arch x86)
  endif()
  set(_os unknown)
  foreach(_known linux darwin windows freebsd netbsd openbsd android)
    if(triple MATCHES "-${_known}")
      set(_os ${_known})
      break()
    endif()
  endforeach()
  set(_libc "")
  if(triple MATCHES "musl")
    set(_libc musl)
  elseif(triple MATCHES "-gnu")
    set(_libc gnu)
  elseif(triple MATCHES "msvc")
    set(_libc msvc)
  endif()
  set(${out} "${_arch}-${_os}-${_libc}" PARENT_SCOPE)
endfunction()

# quarvex_read_host_compiler(<rustc> <prefix> [VARIANT <name>])
# Sets in the caller's scope <prefix>_RELEASE, <prefix>_VERSION, <prefix>_VARIANT and the
# variant's fields (<prefix>_ENUM, _FAMILY, _CLIENT_RECORD, _HANDLE_COUNTERS, _METADATA_VERSION,
# ...; see quarvex_bridge_variant_fields), <prefix>_KNOWN (how well the variant is known for
# this release: "ran on a real compiler here", "read from the compiler's own source" or
# "inferred from history"), <prefix>_SOURCE (the proc_macro source checked, if any) and
# <prefix>_ERROR (empty on success); <prefix>_TABLE_VARIANT is the release table's variant
# (empty outside the table), which the build checks again. VARIANT picks the variant by hand
# (an expert override for a compiler the table gets wrong); <prefix>_UNVERIFIED is then set.
function(quarvex_read_host_compiler rustc prefix)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "VARIANT" "")
  foreach(_out RELEASE VERSION VARIANT TABLE_VARIANT KNOWN SOURCE ERROR UNVERIFIED ENUM FAMILY
               SYMBOL_GROUP ARGUMENTS CLIENT_RECORD HANDLE_COUNTERS PARSE_FAILURES
               METADATA_VERSION)
    set(${prefix}_${_out} "" PARENT_SCOPE)
  endforeach()
  execute_process(COMMAND "${rustc}" -vV TIMEOUT ${QUARVEX_RUSTC_TIMEOUT}
                  OUTPUT_VARIABLE _vv ERROR_VARIABLE _vv_err RESULT_VARIABLE _vv_rc)
  if(_vv_rc MATCHES "timeout")
    string(CONCAT _message "'${rustc} -vV' did not answer within ${QUARVEX_RUSTC_TIMEOUT} s; "
           "check that it runs (a rustup proxy may be installing a toolchain: run it once by "
           "hand), or set QUARVEX_RUSTC to another compiler")
    set(${prefix}_ERROR "${_message}" PARENT_SCOPE)
    return()
  endif()
  if(NOT _vv_rc EQUAL 0)
    set(${prefix}_ERROR "'${rustc} -vV' failed (${_vv_rc}): ${_vv_err}" PARENT_SCOPE)
    return()
  endif()
  # The plug-in is loaded into rustc's own process: it must be built for rustc's platform.
  # QUARVEX_CXX_TARGET is the C++ compiler's (set below; empty: not known, not compared).
  if(QUARVEX_CXX_TARGET AND _vv MATCHES "(^|\n)host: ([^\n]+)")
    string(STRIP "${CMAKE_MATCH_2}" _rust_host)
    quarvex_platform_of("${_rust_host}" "" _rust_platform)
    quarvex_platform_of("${QUARVEX_CXX_TARGET}" "${QUARVEX_CXX_POINTER_SIZE}" _cxx_platform)
    if(NOT _rust_platform STREQUAL _cxx_platform)
      string(CONCAT _message "${rustc} runs on ${_rust_host}, but the C++ compiler builds for "
             "${QUARVEX_CXX_TARGET}: rustc loads the plug-in into its own process, so both must "
             "be for the same platform; set QUARVEX_RUSTC to a rustc for this platform, or "
             "CMAKE_CXX_COMPILER to one that builds for ${_rust_host}")
      set(${prefix}_ERROR "${_message}" PARENT_SCOPE)
      return()
    endif()
    # The bridge writes each usize in the host's width, and the client speaks it for 64-bit
    # hosts only: a plug-in for a 32-bit rustc would misread every message.
    if(QUARVEX_CXX_POINTER_SIZE AND NOT QUARVEX_CXX_POINTER_SIZE EQUAL 8)
      string(CONCAT _message "${rustc} runs on ${_rust_host}, a 32-bit host: the direct plug-in "
             "speaks rustc's bridge on 64-bit hosts only; the Cargo package (the repository's "
             "Cargo.toml) serves this compiler")
      set(${prefix}_ERROR "${_message}" PARENT_SCOPE)
      return()
    endif()
  endif()
  quarvex_bridge_variant_for("${_vv}" _host)
  set(${prefix}_RELEASE "${_host_RELEASE}" PARENT_SCOPE)
  set(${prefix}_VERSION "${_host_VERSION}" PARENT_SCOPE)
  set(${prefix}_TABLE_VARIANT "${_host_VARIANT}" PARENT_SCOPE)
  set(_variant "${_host_VARIANT}")
  if(arg_VARIANT)
    quarvex_bridge_variant_fields("${arg_VARIANT}" _chosen)
    if(NOT _chosen_ENUM)
      quarvex_bridge_variant_names(_names)
      list(JOIN _names ", " _names)
      set(${prefix}_ERROR "QUARVEX_BRIDGE_VARIANT must be one of ${_names} (got '${arg_VARIANT}')"
          PARENT_SCOPE)
      return()
    endif()
    if(NOT _host_RELEASE)
      set(${prefix}_ERROR "${_host_ERROR}" PARENT_SCOPE)
      return()
    endif()
    if(NOT arg_VARIANT STREQUAL _variant)
      if(_variant)
        set(${prefix}_UNVERIFIED "the table gives ${_variant} for rustc ${_host_RELEASE}"
            PARENT_SCOPE)
      else()
        set(${prefix}_UNVERIFIED "rustc ${_host_RELEASE} is outside the table" PARENT_SCOPE)
      endif()
    endif()
    set(_variant "${arg_VARIANT}")
  elseif(_host_ERROR)
    set(${prefix}_ERROR "${_host_ERROR} (${rustc})" PARENT_SCOPE)
    return()
  endif()
  set(${prefix}_VARIANT "${_variant}" PARENT_SCOPE)
  quarvex_bridge_variant_fields("${_variant}" _fields)
  foreach(_field ENUM FAMILY SYMBOL_GROUP ARGUMENTS CLIENT_RECORD HANDLE_COUNTERS PARSE_FAILURES
                 METADATA_VERSION)
    set(${prefix}_${_field} "${_fields_${_field}}" PARENT_SCOPE)
  endforeach()

  # The compiler's own proc_macro source, where the toolchain carries it, is the check.
  quarvex_check_bridge_source("${rustc}" "${_host_RELEASE}" "${_variant}" _source)
  if(_source_ERROR)
    set(${prefix}_ERROR "${_source_ERROR}" PARENT_SCOPE)
    return()
  endif()
  set(${prefix}_SOURCE "${_source_DIR}" PARENT_SCOPE)
  if(_host_RELEASE IN_LIST QUARVEX_RELEASES_RUN_HERE OR
     "${_host_RELEASE} ${_host_COMMIT_DATE}" IN_LIST QUARVEX_RELEASES_RUN_HERE)
    set(${prefix}_KNOWN "ran on a real compiler here" PARENT_SCOPE)
  elseif(_source_DIR)
    set(${prefix}_KNOWN "read from the compiler's own source" PARENT_SCOPE)
  else()
    set(${prefix}_KNOWN "inferred from history" PARENT_SCOPE)
  endif()
endfunction()

# quarvex_write_host_header(<dir> <prefix>): <dir>/quarvex/host_compiler.h from the results of
# quarvex_read_host_compiler; rewritten only when its text changes.
function(quarvex_write_host_header dir prefix)
  set(_grouped 0)
  if(${prefix}_FAMILY STREQUAL "grouped")
    set(_grouped 1)
  endif()
  set(_getter 0)
  if(${prefix}_CLIENT_RECORD STREQUAL "getter")
    set(_getter 1)
  endif()
  string(REPLACE "\\" "\\\\" _version "${${prefix}_VERSION}")
  string(REPLACE "\"" "\\\"" _version "${_version}")
  file(CONFIGURE OUTPUT "${dir}/quarvex/host_compiler.h" CONTENT
"// Generated by cmake/HostCompiler.cmake: the compiler this build of the plug-in serves.
#pragma once

#define QUARVEX_HOST_RELEASE \"${${prefix}_RELEASE}\"
#define QUARVEX_HOST_VERSION \"${_version}\"
// The bridge variant (host::Variant) of releases ${${prefix}_VARIANT}.
#define QUARVEX_HOST_VARIANT ${${prefix}_ENUM}
// 1: grouped bridge (to 1.94); 0: flat bridge (1.95 and later).
#define QUARVEX_HOST_FAMILY_GROUPED ${_grouped}
// 1: the Client record holds a function returning the counters' address (1.82, 1.83);
// 0: the address.
#define QUARVEX_HOST_COUNTERS_GETTER ${_getter}
// The u32 handle counters the compiler keeps: 4, 3 or 2.
#define QUARVEX_HOST_HANDLE_COUNTERS ${${prefix}_HANDLE_COUNTERS}
")
endfunction()

if(NOT QUARVEX_PLUGIN)
  return()
endif()

# The platform the C++ compiler builds for, which rustc's host must be.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_ARG1} -dumpmachine TIMEOUT 30
                OUTPUT_VARIABLE QUARVEX_CXX_TARGET OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(CMAKE_CXX_COMPILER_TARGET)
  set(QUARVEX_CXX_TARGET "${CMAKE_CXX_COMPILER_TARGET}")
endif()
set(QUARVEX_CXX_POINTER_SIZE "${CMAKE_SIZEOF_VOID_P}")

find_program(QUARVEX_RUSTC NAMES rustc DOC "The rustc that loads the plug-in")
if(NOT QUARVEX_RUSTC)
  message(FATAL_ERROR "No rustc found: set QUARVEX_RUSTC to the compiler that will load the "
                      "plug-in, or configure with -DQUARVEX_PLUGIN=OFF")
endif()
set(QUARVEX_BRIDGE_VARIANT "" CACHE STRING
    "Expert override: the bridge variant (1.82-1.83, 1.84-1.87, 1.88-1.91, 1.92-1.94, \
1.95-early-nightly, 1.95-1.97) for a compiler the release table gets wrong")
quarvex_bridge_variant_names(_quarvex_variant_names)
set_property(CACHE QUARVEX_BRIDGE_VARIANT PROPERTY STRINGS "" ${_quarvex_variant_names})

quarvex_read_host_compiler("${QUARVEX_RUSTC}" QUARVEX_HOST VARIANT "${QUARVEX_BRIDGE_VARIANT}")
if(QUARVEX_HOST_ERROR)
  message(FATAL_ERROR "${QUARVEX_HOST_ERROR}")
endif()
if(QUARVEX_HOST_UNVERIFIED)
  message(WARNING "Building for rustc ${QUARVEX_HOST_RELEASE} with the bridge variant "
                  "${QUARVEX_HOST_VARIANT}, chosen by hand (${QUARVEX_HOST_UNVERIFIED}): this "
                  "combination is unverified")
endif()
quarvex_bridge_variant_summary("${QUARVEX_HOST_VARIANT}" _quarvex_summary)
message(STATUS "Host compiler: ${QUARVEX_HOST_VERSION} -> bridge variant "
               "${QUARVEX_HOST_VARIANT} (${_quarvex_summary}); ${QUARVEX_HOST_KNOWN}")
quarvex_write_host_header("${PROJECT_BINARY_DIR}/generated" QUARVEX_HOST)
