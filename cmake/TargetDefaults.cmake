# Compile and link settings of this project's own targets. They go on the targets, not on the
# directory or globally, so that a project that adds this one with add_subdirectory keeps its
# own flags and this project's targets keep theirs.

set(QUARVEX_WARNING_OPTIONS -Wall -Wextra -Wpedantic -Wshadow)
set(QUARVEX_HARDENING_OPTIONS -fstack-protector-strong)

# quarvex_apply_target_defaults(<dir>): warnings, hidden visibility, the stack protector and
# QUARVEX_SANITIZE on every C/C++ target defined in <dir> and the directories below it.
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
    set_target_properties(${_target} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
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
