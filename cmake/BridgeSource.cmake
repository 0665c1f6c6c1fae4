# The cross-check of a bridge variant against the host compiler's own proc_macro source, where
# the toolchain carries it (rust-src, Debian's rust-web-src, the rust-docs source pages). The
# reader is cmake/read_bridge_source.py; without python3 the check is left out.

set(QUARVEX_BRIDGE_SOURCE_READER "${CMAKE_CURRENT_LIST_DIR}/read_bridge_source.py")
set(QUARVEX_PROTOCOL_TABLE "${CMAKE_CURRENT_LIST_DIR}/../bridge/protocol.cpp")

# quarvex_check_bridge_source(<rustc> <release> <variant> <prefix>): <prefix>_DIR (the source
# read, empty when the toolchain carries none) and <prefix>_ERROR (the contradictions found).
function(quarvex_check_bridge_source rustc release variant prefix)
  set(${prefix}_DIR "" PARENT_SCOPE)
  set(${prefix}_ERROR "" PARENT_SCOPE)
  find_program(QUARVEX_PYTHON3 NAMES python3)
  if(NOT QUARVEX_PYTHON3)
    return()
  endif()
  execute_process(COMMAND "${rustc}" --print sysroot TIMEOUT ${QUARVEX_RUSTC_TIMEOUT}
                  OUTPUT_VARIABLE _sysroot
                  RESULT_VARIABLE _rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT _rc EQUAL 0 OR NOT IS_DIRECTORY "${_sysroot}")
    return()
  endif()
  quarvex_bridge_variant_fields("${variant}" _v)
  execute_process(
    COMMAND "${QUARVEX_PYTHON3}" "${QUARVEX_BRIDGE_SOURCE_READER}" --sysroot "${_sysroot}"
            --release "${release}" --protocol "${QUARVEX_PROTOCOL_TABLE}"
            --family "${_v_FAMILY}" --symbol-group "${_v_SYMBOL_GROUP}"
            --arguments "${_v_ARGUMENTS}" --client-record "${_v_CLIENT_RECORD}"
            --handle-counters "${_v_HANDLE_COUNTERS}" --parse-failures "${_v_PARSE_FAILURES}"
    OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  string(REGEX MATCH "source: ([^\n]*)" _ "${_out}")
  set(_dir "${CMAKE_MATCH_1}")
  if(_rc EQUAL 0)
    if(NOT _dir STREQUAL "none")
      set(${prefix}_DIR "${_dir}" PARENT_SCOPE)
    endif()
    return()
  endif()
  string(REGEX MATCHALL "contradiction: [^\n]*" _found "${_out}")
  list(TRANSFORM _found REPLACE "^contradiction: " "  ")
  list(JOIN _found "\n" _found)
  string(CONCAT _error
         "rustc ${release} (${rustc}) contradicts the bridge variant ${variant} chosen for it; "
         "its own proc_macro source (${_dir}) says:\n${_found}${_err}\nThe plug-in would "
         "speak the wrong bridge. Set QUARVEX_BRIDGE_VARIANT to the variant the source "
         "describes if it is right, and report the release.")
  set(${prefix}_ERROR "${_error}" PARENT_SCOPE)
endfunction()
