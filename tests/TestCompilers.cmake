# Compilers for the tests that run real rustc builds (tests/real, tests/cargo, tests/parallel).

find_program(QUARVEX_RUSTUP rustup)

# quarvex_write_rustup_wrappers(<toolchain> <dir> <tool>...): <dir>/<tool> runs `rustup run
# <toolchain> <tool>`, so that a rustup toolchain is one executable per tool. Rewritten only when
# its text changes, so that nothing that depends on it rebuilds.
function(quarvex_write_rustup_wrappers toolchain dir)
  foreach(_tool ${ARGN})
    set(_script "${dir}/${_tool}")
    file(WRITE "${_script}.new"
         "#!/bin/sh\nexec \"${QUARVEX_RUSTUP}\" run ${toolchain} ${_tool} \"$@\"\n")
    file(COPY_FILE "${_script}.new" "${_script}" ONLY_IF_DIFFERENT)
    file(REMOVE "${_script}.new")
    file(CHMOD "${_script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
endfunction()

# quarvex_split_compiler_entry(<entry> <list name> <name var> <path var>): a NAME=PATH entry of
# the cache list <list name>, split; anything else stops the configuration.
function(quarvex_split_compiler_entry entry list_name name_var path_var)
  if(NOT entry MATCHES "^([A-Za-z0-9._-]+)=(.+)$")
    message(FATAL_ERROR "${list_name} entry '${entry}' is not NAME=PATH")
  endif()
  set(${name_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${path_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# quarvex_compiler_skip_reason(<rustc> <prefix> <out var> <when missing>): why tests cannot use
# <rustc>, empty when they can: "<rustc> is not there<when missing>", or the error of
# quarvex_read_host_compiler. A macro, so that the <prefix>_* results stay in the caller's scope.
macro(quarvex_compiler_skip_reason rustc prefix out when_missing)
  set(${out} "")
  if(NOT EXISTS "${rustc}")
    set(${out} "${rustc} is not there${when_missing}")
  else()
    quarvex_read_host_compiler("${rustc}" ${prefix})
    if(${prefix}_ERROR)
      set(${out} "${${prefix}_ERROR}")
    endif()
  endif()
endmacro()
