# Which bridge variant configure picks for each `rustc -vV` text: stable, beta and nightly
# releases from 1.82 to 1.97, nightlies on either side of the changes that landed mid-cycle,
# and the releases that must be refused. Run with cmake -P; every mismatch is listed.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/BridgeVariants.cmake")

# release|commit-date|expected variant, or "refused: <part of the message>"
set(_cases
  "1.82.0|2024-10-15|1.82-1.83"
  "1.83.0-beta.5|2024-11-20|1.82-1.83"
  "1.83.0|2024-11-26|1.82-1.83"
  "1.84.0-nightly|2024-09-20|1.82-1.83"
  "1.84.0-nightly|2024-10-20|refused: may or may not have #131772"
  "1.84.0-nightly|2024-11-10|1.84-1.87"
  "1.84.0|2025-01-07|1.84-1.87"
  "1.85.0|2025-02-17|1.84-1.87"
  "1.86.0-beta.1|2025-02-18|1.84-1.87"
  "1.87.0|2025-05-09|1.84-1.87"
  "1.88.0-nightly|2025-04-10|1.84-1.87"
  "1.88.0-nightly|2025-04-15|refused: may or may not have #139671"
  "1.88.0-nightly|2025-04-20|1.88-1.91"
  "1.88.0-beta.3|2025-05-20|1.88-1.91"
  "1.88.0|2025-06-23|1.88-1.91"
  "1.90.0|2025-09-14|1.88-1.91"
  "1.91.1|2025-11-07|1.88-1.91"
  "1.92.0-nightly|2025-09-15|1.88-1.91"
  "1.92.0-nightly|2025-10-01|refused: may or may not have #147166"
  "1.92.0-nightly|2025-10-20|1.92-1.94"
  "1.92.0|2025-12-08|1.92-1.94"
  "1.94.0-beta.2|2026-01-20|1.92-1.94"
  "1.94.0|2026-02-25|1.92-1.94"
  "1.95.0-nightly|2026-01-20|1.92-1.94"
  "1.95.0-nightly|2026-02-01|1.95-early-nightly"
  "1.95.0-nightly|2026-02-25|1.95-1.97"
  "1.95.0-beta.1|2026-02-27|1.95-1.97"
  "1.95.0|2026-04-14|1.95-1.97"
  "1.96.0|2026-05-25|1.95-1.97"
  "1.97.0-nightly|2026-05-19|1.95-1.97"
  "1.97.0-beta.4|2026-06-10|1.95-1.97"
  "1.97.0|2026-07-09|1.95-1.97"
  "1.97.0-dev|2026-06-01|1.95-1.97"
  "1.81.0|2024-09-04|refused: serves rustc 1.82.0 to 1.97.x"
  "1.82.0-nightly|2024-08-01|1.82-1.83"
  "1.98.0-nightly|2026-06-20|refused: from 1.98 the bridge changed again"
  "1.98.0|2026-08-20|refused: serves rustc 1.82.0 to 1.97.x"
  "2.0.0|2030-01-01|refused: serves rustc 1.82.0 to 1.97.x"
  "1.90.0-custom|2025-09-14|refused: serves rustc 1.82.0 to 1.97.x")

set(_failures "")
foreach(_case ${_cases})
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _release)
  list(GET _fields 1 _date)
  list(GET _fields 2 _expected)
  set(_vv "rustc ${_release} (0123456789 ${_date})\nbinary: rustc\ncommit-hash: 0123456789abcdef\n")
  string(APPEND _vv "commit-date: ${_date}\nhost: x86_64-unknown-linux-gnu\n")
  string(APPEND _vv "release: ${_release}\nLLVM version: 20.1.5\n")
  quarvex_bridge_variant_for("${_vv}" _got)
  if(_expected MATCHES "^refused: (.*)$")
    string(FIND "${_got_ERROR}" "${CMAKE_MATCH_1}" _at)
    if(_got_VARIANT OR _at EQUAL -1)
      list(APPEND _failures "${_release} (${_date}): expected a refusal with '${CMAKE_MATCH_1}', got variant '${_got_VARIANT}', error '${_got_ERROR}'")
    endif()
  elseif(NOT _got_VARIANT STREQUAL _expected)
    list(APPEND _failures "${_release} (${_date}): expected ${_expected}, got '${_got_VARIANT}' (${_got_ERROR})")
  endif()
endforeach()

# Debian's version line carries a vendor suffix; a nightly without commit-date cannot be placed
# where its cycle had a change.
quarvex_bridge_variant_for("rustc 1.85.0 (4d91de4e4 2025-02-17) (built from a source tarball)\nbinary: rustc\ncommit-hash: 4d91de4e48198da2e33413efdcd9cd2cc0c46688\ncommit-date: 2025-02-17\nhost: x86_64-unknown-linux-gnu\nrelease: 1.85.0\nLLVM version: 19.1.7\n" _debian)
if(NOT _debian_VARIANT STREQUAL "1.84-1.87")
  list(APPEND _failures "Debian's 1.85.0: got '${_debian_VARIANT}' (${_debian_ERROR})")
endif()
quarvex_bridge_variant_for("rustc 1.88.0-nightly\nbinary: rustc\ncommit-hash: unknown\ncommit-date: unknown\nrelease: 1.88.0-nightly\n" _undated)
if(_undated_VARIANT OR NOT _undated_ERROR MATCHES "no commit-date")
  list(APPEND _failures "undated 1.88 nightly: got '${_undated_VARIANT}' (${_undated_ERROR})")
endif()
quarvex_bridge_variant_for("clang version 16\n" _other)
if(_other_VARIANT OR NOT _other_ERROR MATCHES "does not look like rustc")
  list(APPEND _failures "not rustc: got '${_other_VARIANT}' (${_other_ERROR})")
endif()

if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "release table:\n  ${_text}")
endif()
list(LENGTH _cases _count)
message(STATUS "release table: ${_count} releases as expected")
