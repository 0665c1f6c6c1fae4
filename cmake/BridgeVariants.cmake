# Which bridge variant a compiler release speaks, from the text of `rustc -vV`. Pure functions
# over text, so that tests can run them in script mode (cmake -P) on any release string.
#
# The variants are the rows of bridge/protocol.cpp under the same names; a release picks its row
# by its minor version, a nightly (or a dev build) by its commit date too where a change
# landed in the middle of its cycle. The tables here must agree with bridge/protocol.cpp; the
# link checks build the declarations table of every row.

# name|C++ enumerator|family|Symbol group|reversed arguments|Client record|counters|parse text|metadata
set(QUARVEX_BRIDGE_VARIANTS
  "1.82-1.83|Rustc1_82|grouped|4|reversed|getter|4|bare|9"
  "1.84-1.87|Rustc1_84|grouped|4|reversed|address|4|bare|9"
  "1.88-1.91|Rustc1_88|grouped|3|reversed|address|3|bare|10"
  "1.92-1.94|Rustc1_92|grouped|3|ordered|address|3|bare|10"
  "1.95-early-nightly|Rustc1_95Early|flat|-|ordered|address|2|bare|10"
  "1.95-1.97|Rustc1_95|flat|-|ordered|address|2|text|10")

# first minor|last minor|variant of the stable and beta releases
set(QUARVEX_RELEASE_RANGES
  "82|83|1.82-1.83"
  "84|87|1.84-1.87"
  "88|91|1.88-1.91"
  "92|94|1.92-1.94"
  "95|97|1.95-1.97")
set(QUARVEX_SUPPORTED_RELEASES "1.82.0 to 1.97.x (stable, beta and nightly)")

# Changes that landed during a nightly cycle: minor|first date that may have it|first date that
# surely has it|variant of the nightlies before|the change. Nightlies dated in between are
# ambiguous (the merge date is known only roughly, or the nightly was cut on the merge day).
# Newest first within a minor.
set(QUARVEX_NIGHTLY_CHANGES
  "84|2024-10-01|2024-11-01|1.82-1.83|#131772 (Client record: counters address)"
  "88|2025-04-15|2025-04-16|1.84-1.87|#139671 (SourceFile group removed)"
  "92|2025-09-24|2025-10-08|1.88-1.91|#147166 (arguments in declaration order)"
  "95|2026-02-22|2026-02-23|1.95-early-nightly|#147859 (parse failures carry text)"
  "95|2026-01-25|2026-01-26|1.92-1.94|#151505 (flat bridge)")

# Releases whose plug-in the real-compiler tests run on this project's machines (a nightly with
# its commit date).
set(QUARVEX_RELEASES_RUN_HERE "1.85.0" "1.95.0" "1.96.0" "1.97.0-nightly 2026-05-19")

# quarvex_bridge_variant_fields(<name> <prefix>): <prefix>_ENUM, _FAMILY, _SYMBOL_GROUP,
# _ARGUMENTS, _CLIENT_RECORD, _HANDLE_COUNTERS, _PARSE_FAILURES, _METADATA_VERSION of the
# variant <name>; <prefix>_ENUM stays empty for an unknown name.
function(quarvex_bridge_variant_fields name prefix)
  set(_fields ENUM FAMILY SYMBOL_GROUP ARGUMENTS CLIENT_RECORD HANDLE_COUNTERS PARSE_FAILURES
              METADATA_VERSION)
  foreach(_field ${_fields})
    set(${prefix}_${_field} "" PARENT_SCOPE)
  endforeach()
  foreach(_row ${QUARVEX_BRIDGE_VARIANTS})
    string(REPLACE "|" ";" _values "${_row}")
    list(POP_FRONT _values _name)
    if(_name STREQUAL name)
      foreach(_field ${_fields})
        list(POP_FRONT _values _value)
        set(${prefix}_${_field} "${_value}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
endfunction()

# quarvex_bridge_variant_names(<out var>): every variant name, in table order.
function(quarvex_bridge_variant_names out)
  set(_names "")
  foreach(_row ${QUARVEX_BRIDGE_VARIANTS})
    string(REGEX MATCH "^[^|]+" _name "${_row}")
    list(APPEND _names "${_name}")
  endforeach()
  set(${out} "${_names}" PARENT_SCOPE)
endfunction()

# quarvex_bridge_variant_for(<rustc -vV text> <prefix>): <prefix>_RELEASE (the `release:`
# line), <prefix>_VERSION (the first line), <prefix>_COMMIT_DATE, <prefix>_VARIANT and
# <prefix>_ERROR (empty when a variant was found).
function(quarvex_bridge_variant_for vv prefix)
  foreach(_out RELEASE VERSION COMMIT_DATE VARIANT ERROR)
    set(${prefix}_${_out} "" PARENT_SCOPE)
  endforeach()
  if(vv MATCHES "(^|\n)commit-date: ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
    set(${prefix}_COMMIT_DATE "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endif()
  string(REGEX MATCH "^[^\n]+" _version "${vv}")
  if(NOT _version MATCHES "^rustc " OR NOT vv MATCHES "(^|\n)release: ([^\n]+)")
    set(${prefix}_ERROR "'rustc -vV' does not look like rustc:\n${vv}" PARENT_SCOPE)
    return()
  endif()
  string(STRIP "${CMAKE_MATCH_2}" _release)
  set(${prefix}_RELEASE "${_release}" PARENT_SCOPE)
  set(${prefix}_VERSION "${_version}" PARENT_SCOPE)
  string(CONCAT _refusal "rustc ${_release} is not supported: the direct plug-in serves rustc "
                "${QUARVEX_SUPPORTED_RELEASES}")
  # The Cargo package speaks only the stable proc_macro API, so it is the way on for any other.
  string(CONCAT _cargo_way "; the Cargo package (the repository's Cargo.toml) serves every "
                "rustc from 1.63 on, stable, beta and nightly")

  if(NOT _release MATCHES "^1\\.([0-9]+)\\.[0-9]+(-(beta|nightly|dev)(\\.[0-9]+)?)?$")
    set(${prefix}_ERROR "${_refusal}${_cargo_way}" PARENT_SCOPE)
    return()
  endif()
  set(_minor "${CMAKE_MATCH_1}")
  set(_channel "${CMAKE_MATCH_3}")
  set(_variant "")
  foreach(_row ${QUARVEX_RELEASE_RANGES})
    string(REPLACE "|" ";" _values "${_row}")
    list(GET _values 0 _first)
    list(GET _values 1 _last)
    if(_minor GREATER_EQUAL _first AND _minor LESS_EQUAL _last)
      list(GET _values 2 _variant)
    endif()
  endforeach()
  if(NOT _variant)
    if(_minor GREATER 97)
      string(APPEND _refusal "; from 1.98 the bridge changed again (target-independent RPC)")
    endif()
    set(${prefix}_ERROR "${_refusal}${_cargo_way}" PARENT_SCOPE)
    return()
  endif()

  # A nightly is the master branch of its cycle: changes merged during the cycle are in it
  # only from their merge date on.
  if(_channel STREQUAL "nightly" OR _channel STREQUAL "dev")
    set(_date "")
    if(vv MATCHES "(^|\n)commit-date: ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
      set(_date "${CMAKE_MATCH_2}")
    endif()
    foreach(_row ${QUARVEX_NIGHTLY_CHANGES})
      string(REPLACE "|" ";" _values "${_row}")
      list(GET _values 0 _change_minor)
      if(NOT _change_minor EQUAL _minor)
        continue()
      endif()
      list(GET _values 1 _may_have)
      list(GET _values 2 _surely_has)
      list(GET _values 3 _before)
      list(GET _values 4 _change)
      if(NOT _date)
        set(${prefix}_ERROR
            "rustc ${_release} has no commit-date, and the bridge changed during the ${_release} "
            "cycle (${_change}): set QUARVEX_BRIDGE_VARIANT to the variant of this compiler"
            PARENT_SCOPE)
        return()
      endif()
      if(_date STRGREATER_EQUAL _surely_has)
        break()
      endif()
      if(_date STRGREATER_EQUAL _may_have)
        string(CONCAT _error
               "rustc ${_release} of ${_date} may or may not have ${_change}, merged between "
               "${_may_have} and ${_surely_has}: use a later nightly, or set "
               "QUARVEX_BRIDGE_VARIANT to ${_before} (without it) or ${_variant} (with it)")
        set(${prefix}_ERROR "${_error}" PARENT_SCOPE)
        return()
      endif()
      set(_variant "${_before}")
    endforeach()
  endif()
  set(${prefix}_VARIANT "${_variant}" PARENT_SCOPE)
endfunction()

# quarvex_bridge_variant_summary(<name> <out var>): the variant's switches in words.
function(quarvex_bridge_variant_summary name out)
  quarvex_bridge_variant_fields("${name}" _v)
  if(_v_FAMILY STREQUAL "grouped")
    set(_layout "grouped, Symbol group ${_v_SYMBOL_GROUP}")
  else()
    set(_layout "flat")
  endif()
  if(_v_ARGUMENTS STREQUAL "reversed")
    set(_arguments "arguments reversed")
  else()
    set(_arguments "arguments in order")
  endif()
  if(_v_PARSE_FAILURES STREQUAL "text")
    set(_parse "parse failures with text")
  else()
    set(_parse "parse failures without text")
  endif()
  set(${out} "${_layout}, ${_arguments}, counters ${_v_CLIENT_RECORD} (${_v_HANDLE_COUNTERS}), ${_parse}, metadata ${_v_METADATA_VERSION}"
      PARENT_SCOPE)
endfunction()
