# The build-time compiler check stops a build whose compiler changed its bridge variant under
# the same release string (a nightly updated across a change), and lets an unchanged one pass.
# Run with cmake -DWORK_DIR=<dir> -P.
cmake_minimum_required(VERSION 3.25)
set(_rustc "${WORK_DIR}/rustc-nightly")
file(WRITE "${_rustc}" "#!/bin/sh
printf 'rustc 1.95.0-nightly (0123456789 2026-02-25)\\nbinary: rustc\\ncommit-hash: 0123456789\\ncommit-date: 2026-02-25\\nhost: x86_64-unknown-linux-gnu\\nrelease: 1.95.0-nightly\\n'
")
file(CHMOD "${_rustc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(_check "${CMAKE_CURRENT_LIST_DIR}/../../cmake/stub/check-compiler.cmake")
set(_failures "")
foreach(_case "1.95-1.97|0" "1.95-early-nightly|1")
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _variant)
  list(GET _fields 1 _fails)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DRUSTC=${_rustc}" -DEXPECTED_RELEASE=1.95.0-nightly
                          "-DEXPECTED_VARIANT=${_variant}" "-DVERSION_FILE=${WORK_DIR}/vv.txt"
                          -P "${_check}"
                  RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  string(REGEX REPLACE "[ \n]+" " " _err "${_err}")  # CMake wraps its messages
  if(_fails AND (_rc EQUAL 0 OR NOT _err MATCHES "no longer speaks the bridge variant"))
    list(APPEND _failures "${_variant}: the check passed or said: ${_err}")
  elseif(NOT _fails AND NOT _rc EQUAL 0)
    list(APPEND _failures "${_variant}: the check failed: ${_err}")
  endif()
endforeach()
if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "compiler check:\n  ${_text}")
endif()
