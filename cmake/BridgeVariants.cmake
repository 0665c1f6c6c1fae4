# Which bridge variant a compiler release speaks, from the text of `rustc -vV`. Pure functions
# over text, so that tests can run them in script mode (cmake -P) on any release string.
#
# The variants are the rows of bridge/variants.def, which the C++ reads too; a release picks its
# row by its minor version, a nightly (or a dev build) by its commit date too where a change
# landed in the middle of its cycle. The link checks build the declarations table of every row.
set(QUARVEX_VARIANT_TABLE "${CMAKE_CURRENT_LIST_DIR}/../bridge/variants.def")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUARVEX_VARIANT_TABLE}")

# From the table:
# QUARVEX_BRIDGE_VARIANTS: name|C++ enumerator|family|Symbol group|arguments|Client record|
#   counters|parse failures|metadata
# QUARVEX_RELEASE_RANGES: first minor|last minor|variant of the stable and beta releases
# QUARVEX_NIGHTLY_CHANGES: minor|first date that may have it|first date that surely has it|
#   variant of the nightlies before|the change; newest first within a minor
set(QUARVEX_BRIDGE_VARIANTS "")
set(QUARVEX_RELEASE_RANGES "")
set(QUARVEX_NIGHTLY_CHANGES "")
file(STRINGS "${QUARVEX_VARIANT_TABLE}" _quarvex_rows REGEX "^QUARVEX_(VARIANT|UNSUPPORTED_FROM)\\(")
set(_quarvex_previous "")
set(_quarvex_first_minor "")
foreach(_row IN LISTS _quarvex_rows)
  if(_row MATCHES "^QUARVEX_UNSUPPORTED_FROM\\(([0-9]+), *\"([^\"]*)\"\\)")
    set(QUARVEX_UNSUPPORTED_FROM "${CMAKE_MATCH_1}")
    set(QUARVEX_UNSUPPORTED_REASON "${CMAKE_MATCH_2}")
    continue()
  endif()
  if(NOT _row MATCHES "^QUARVEX_VARIANT\\((.*)\\)$")
    message(FATAL_ERROR "bridge/variants.def: cannot read the row\n  ${_row}")
  endif()
  # Fourteen fields up to a comma, then the change's text, which may hold commas.
  set(_rest "${CMAKE_MATCH_1}")
  set(_fields "")
  foreach(_i RANGE 1 15)
    if(_i LESS 15)
      string(FIND "${_rest}" "," _at)
      if(_at LESS 0)
        message(FATAL_ERROR "bridge/variants.def: too few fields in the row\n  ${_row}")
      endif()
      string(SUBSTRING "${_rest}" 0 ${_at} _value)
      math(EXPR _at "${_at} + 1")
      string(SUBSTRING "${_rest}" ${_at} -1 _rest)
    else()
      set(_value "${_rest}")
    endif()
    string(STRIP "${_value}" _value)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" _value "${_value}")
    list(APPEND _fields "${_value}")
  endforeach()
  list(GET _fields 0 _enum)
  list(GET _fields 1 _name)
  list(GET _fields 2 _first)
  list(GET _fields 3 _last)
  list(GET _fields 4 _family)
  list(GET _fields 5 _group)
  list(GET _fields 6 _arguments)
  list(GET _fields 7 _record)
  list(GET _fields 8 _counters)
  list(GET _fields 9 _parse)
  list(GET _fields 10 _metadata)
  list(GET _fields 11 _cycle)
  list(GET _fields 12 _may_have)
  list(GET _fields 13 _surely_has)
  list(GET _fields 14 _change)
  string(TOLOWER "${_family}" _family)
  string(TOLOWER "${_arguments}" _arguments)
  string(TOLOWER "${_parse}" _parse)
  if(_group EQUAL 0)
    set(_group "-")
  endif()
  if(_record STREQUAL "CountersGetter")
    set(_record "getter")
  else()
    set(_record "address")
  endif()
  list(APPEND QUARVEX_BRIDGE_VARIANTS
       "${_name}|${_enum}|${_family}|${_group}|${_arguments}|${_record}|${_counters}|${_parse}|${_metadata}")
  if(NOT _first EQUAL 0)
    list(APPEND QUARVEX_RELEASE_RANGES "${_first}|${_last}|${_name}")
    if(_quarvex_first_minor STREQUAL "")
      set(_quarvex_first_minor "${_first}")
    endif()
    set(_quarvex_last_minor "${_last}")
  endif()
  if(NOT _cycle EQUAL 0)
    list(PREPEND QUARVEX_NIGHTLY_CHANGES
         "${_cycle}|${_may_have}|${_surely_has}|${_quarvex_previous}|${_change}")
  endif()
  set(_quarvex_previous "${_name}")
endforeach()
set(QUARVEX_SUPPORTED_RELEASES
    "1.${_quarvex_first_minor}.0 to 1.${_quarvex_last_minor}.x (stable, beta and nightly)")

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
    if(_minor GREATER_EQUAL QUARVEX_UNSUPPORTED_FROM)
      string(APPEND _refusal
             "; from 1.${QUARVEX_UNSUPPORTED_FROM} ${QUARVEX_UNSUPPORTED_REASON}")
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
