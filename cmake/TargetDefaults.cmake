# Compile and link settings of this project's own targets. They go on the targets, not on the
# directory or globally, so that a project that adds this one with add_subdirectory keeps its
# own flags and this project's targets keep theirs.
#
# The engine's language level, defines, visibility and hardening come from engine-flags.txt,
# which the Cargo package's build script (glue/build.rs) reads too: both forms compile the same
# engine.

set(QUARVEX_WARNING_OPTIONS -Wall -Wextra -Wpedantic -Wshadow)

# Developer builds that want the engine's asserts (the sanitizer runs) turn the file's NDEBUG
# off; what users build never has them.
option(QUARVEX_ASSERTS "Compile the engine's asserts (leaves NDEBUG out)" OFF)

set(QUARVEX_ENGINE_FLAGS_FILE "${PROJECT_SOURCE_DIR}/engine-flags.txt")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${QUARVEX_ENGINE_FLAGS_FILE}")
file(STRINGS "${QUARVEX_ENGINE_FLAGS_FILE}" _engine_lines REGEX "^[a-z]")
set(QUARVEX_ENGINE_DEFINES "")
set(QUARVEX_HARDENING_OPTIONS "")
set(QUARVEX_ENGINE_VISIBILITY "")
foreach(_line ${_engine_lines})
  if(NOT _line MATCHES "^([a-z]+) +(.+)$")
    message(FATAL_ERROR "${QUARVEX_ENGINE_FLAGS_FILE}: cannot read '${_line}'")
  endif()
  set(_key "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" _value)
  if(_key STREQUAL "std" AND _value MATCHES "^c\\+\\+([0-9]+)$")
    set(QUARVEX_ENGINE_CXX_STANDARD "${CMAKE_MATCH_1}")
  elseif(_key STREQUAL "define")
    if(NOT (QUARVEX_ASSERTS AND _value STREQUAL "NDEBUG"))
      list(APPEND QUARVEX_ENGINE_DEFINES "${_value}")
    endif()
  elseif(_key STREQUAL "visibility")
    set(QUARVEX_ENGINE_VISIBILITY "${_value}")
  elseif(_key STREQUAL "hardening")
    list(APPEND QUARVEX_HARDENING_OPTIONS "${_value}")
  else()
    message(FATAL_ERROR "${QUARVEX_ENGINE_FLAGS_FILE}: unknown setting '${_line}'")
  endif()
endforeach()
if(NOT QUARVEX_ENGINE_CXX_STANDARD)
  message(FATAL_ERROR "${QUARVEX_ENGINE_FLAGS_FILE} names no language level (std c++NN)")
endif()

# quarvex_apply_target_defaults(<dir>): warnings, the engine's defines, visibility and
# hardening, and QUARVEX_SANITIZE on every C/C++ target defined in <dir> and the directories
# below it.
function(quarvex_apply_target_defaults dir)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    target_compile_options(${_target} PRIVATE
      "$<$<COMPILE_LANGUAGE:C,CXX>:${QUARVEX_WARNING_OPTIONS};${QUARVEX_HARDENING_OPTIONS}>")
    if(MINGW AND NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
      # MinGW's stack protector lives in libssp, which the flag brings in at the link.
      target_link_options(${_target} PRIVATE ${QUARVEX_HARDENING_OPTIONS})
    endif()
    target_compile_definitions(${_target} PRIVATE
      "$<$<COMPILE_LANGUAGE:C,CXX>:${QUARVEX_ENGINE_DEFINES}>")
    if(QUARVEX_ENGINE_VISIBILITY)
      set_target_properties(${_target} PROPERTIES
        C_VISIBILITY_PRESET ${QUARVEX_ENGINE_VISIBILITY}
        CXX_VISIBILITY_PRESET ${QUARVEX_ENGINE_VISIBILITY} VISIBILITY_INLINES_HIDDEN ON)
    endif()
    if(QUARVEX_SANITIZE)
      target_compile_options(${_target} PRIVATE
        "$<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=${QUARVEX_SANITIZE};-fno-sanitize-recover=all;-fno-omit-frame-pointer>")
      if(NOT _type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
        target_link_options(${_target} PRIVATE "-fsanitize=${QUARVEX_SANITIZE}")
      endif()
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_subdir ${_subdirs})
    quarvex_apply_target_defaults("${_subdir}")
  endforeach()
endfunction()
