# Reading a compiler outside the supported range fails with a message naming the range.
# Run with cmake -DWORK_DIR=<dir> -P; the compilers are scripts that print `rustc -vV` texts.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/HostCompiler.cmake")

set(_failures "")
foreach(_release 1.81.0 1.98.0)
  set(_rustc "${WORK_DIR}/rustc-${_release}")
  file(WRITE "${_rustc}" "#!/bin/sh
case \"$1\" in
  -vV) printf 'rustc ${_release} (0123456789 2026-01-01)\\nbinary: rustc\\ncommit-hash: 0123456789\\ncommit-date: 2026-01-01\\nhost: x86_64-unknown-linux-gnu\\nrelease: ${_release}\\n' ;;
  *) exit 1 ;;
esac
")
  file(CHMOD "${_rustc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  quarvex_read_host_compiler("${_rustc}" _host)
  if(_host_VARIANT OR NOT _host_ERROR MATCHES "rustc ${_release} is not supported: the direct plug-in serves rustc 1\\.82\\.0 to 1\\.97\\.x.*; the Cargo package \\(the repository's Cargo.toml\\) serves every rustc from 1\\.63 on")
    list(APPEND _failures "${_release}: variant '${_host_VARIANT}', error '${_host_ERROR}'")
  endif()
  # The expert override still builds, and says it is unverified.
  quarvex_read_host_compiler("${_rustc}" _forced VARIANT "1.95-1.97")
  if(NOT _forced_VARIANT STREQUAL "1.95-1.97" OR NOT _forced_UNVERIFIED OR _forced_ERROR)
    list(APPEND _failures "${_release} forced: '${_forced_VARIANT}' '${_forced_UNVERIFIED}' '${_forced_ERROR}'")
  endif()
endforeach()
quarvex_read_host_compiler("${WORK_DIR}/rustc-1.98.0" _bad VARIANT "1.99")
if(NOT _bad_ERROR MATCHES "QUARVEX_BRIDGE_VARIANT must be one of 1\\.82-1\\.83, ")
  list(APPEND _failures "unknown variant name: '${_bad_ERROR}'")
endif()
if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "refused releases:\n  ${_text}")
endif()
