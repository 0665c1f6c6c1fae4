# Reading a compiler outside the supported range fails with a message naming the range; so does
# a compiler for another platform than the C++ compiler's, and one that never answers.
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

# A rustc for another platform than the C++ compiler's: refused, naming both. The row's C++
# target is what `c++ -dumpmachine` prints, with the pointer size of the build.
set(QUARVEX_CXX_TARGET "x86_64-linux-gnu")
set(QUARVEX_CXX_POINTER_SIZE 8)
foreach(_row "aarch64-unknown-linux-gnu|refused" "i686-unknown-linux-gnu|refused"
             "x86_64-unknown-linux-musl|refused" "x86_64-unknown-linux-gnu|accepted"
             "x86_64-pc-linux-gnu|accepted")
  string(REPLACE "|" ";" _fields "${_row}")
  list(GET _fields 0 _triple)
  list(GET _fields 1 _outcome)
  set(_rustc "${WORK_DIR}/rustc-${_triple}")
  file(WRITE "${_rustc}" "#!/bin/sh
case \"$1\" in
  -vV) printf 'rustc 1.95.0 (59807616e 2026-04-14)\\nbinary: rustc\\ncommit-hash: 59807616e\\ncommit-date: 2026-04-14\\nhost: ${_triple}\\nrelease: 1.95.0\\n' ;;
  *) exit 1 ;;
esac
")
  file(CHMOD "${_rustc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  quarvex_read_host_compiler("${_rustc}" _foreign)
  if(_outcome STREQUAL "refused" AND (_foreign_VARIANT OR NOT _foreign_ERROR MATCHES
      "runs on ${_triple}, but the C\\+\\+ compiler builds for x86_64-linux-gnu"))
    list(APPEND _failures "${_triple}: variant '${_foreign_VARIANT}', error '${_foreign_ERROR}'")
  elseif(_outcome STREQUAL "accepted" AND NOT _foreign_VARIANT STREQUAL "1.95-1.97")
    list(APPEND _failures "${_triple}: refused with '${_foreign_ERROR}'")
  endif()
endforeach()
# The same C++ compiler building for 32-bit x86 (-m32) matches an i686 rustc, but the bridge's
# usize is the host's width there, which the plug-in does not speak: refused, naming the package.
set(QUARVEX_CXX_POINTER_SIZE 4)
quarvex_read_host_compiler("${WORK_DIR}/rustc-i686-unknown-linux-gnu" _x86)
if(_x86_VARIANT OR NOT _x86_ERROR MATCHES "a 32-bit host: .*the Cargo package")
  list(APPEND _failures "i686 with -m32: variant '${_x86_VARIANT}', error '${_x86_ERROR}'")
endif()
set(QUARVEX_CXX_POINTER_SIZE 8)

# A rustc that never answers: refused after the timeout, with the reason.
set(QUARVEX_RUSTC_TIMEOUT 2)
set(_rustc "${WORK_DIR}/rustc-hanging")
file(WRITE "${_rustc}" "#!/bin/sh\nexec sleep 600\n")
file(CHMOD "${_rustc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
string(TIMESTAMP _start "%s")
quarvex_read_host_compiler("${_rustc}" _hanging)
string(TIMESTAMP _end "%s")
math(EXPR _took "${_end} - ${_start}")
if(_hanging_VARIANT OR NOT _hanging_ERROR MATCHES "-vV' did not answer within 2 s" OR _took GREATER 20)
  list(APPEND _failures "hanging rustc: after ${_took} s, variant '${_hanging_VARIANT}', error '${_hanging_ERROR}'")
endif()

if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "refused releases:\n  ${_text}")
endif()
