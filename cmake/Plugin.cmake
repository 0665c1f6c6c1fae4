# The plug-in file a real rustc loads: libquarvex_macros.so in the build tree's top folder.
# It is the library root (quarvex_core and what it links) plus two things made for the one
# compiler in QUARVEX_RUSTC: that compiler's metadata, transplanted from a declaration stub,
# and the declarations table under the name the metadata leads the compiler to look up.
# Included from src/CMakeLists.txt; needs cmake/HostCompiler.cmake's results.
if(NOT QUARVEX_HOST_FAMILY)
  message(FATAL_ERROR "cmake/Plugin.cmake needs cmake/HostCompiler.cmake to be included first")
endif()

set(QUARVEX_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(QUARVEX_STUB_DIR "${CMAKE_BINARY_DIR}/declaration-stub")
set(QUARVEX_META_BIN "${QUARVEX_STUB_DIR}/meta.bin")
set(_stub_source "${PROJECT_SOURCE_DIR}/cmake/stub/lib.rs")
set(_version_file "${QUARVEX_STUB_DIR}/rustc-vV.txt")
set(_metadata_asm "${QUARVEX_GENERATED_DIR}/metadata.S")
set(_symbols_header "${QUARVEX_GENERATED_DIR}/quarvex/plugin_symbols.h")

# Runs on every build; touches the version file only when the compiler's -vV text changed.
add_custom_target(quarvex_host_compiler_check
  COMMAND "${CMAKE_COMMAND}" "-DRUSTC=${QUARVEX_RUSTC}"
          "-DEXPECTED_RELEASE=${QUARVEX_HOST_RELEASE}" "-DVERSION_FILE=${_version_file}"
          -P "${PROJECT_SOURCE_DIR}/cmake/stub/check-compiler.cmake"
  BYPRODUCTS "${_version_file}"
  COMMENT "Checking the host compiler"
  VERBATIM)

add_custom_command(
  OUTPUT "${QUARVEX_META_BIN}" "${_metadata_asm}" "${_symbols_header}"
  COMMAND "${CMAKE_COMMAND}" "-DRUSTC=${QUARVEX_RUSTC}" "-DSTUB_SOURCE=${_stub_source}"
          "-DWORK_DIR=${QUARVEX_STUB_DIR}" "-DMETA_BIN=${QUARVEX_META_BIN}"
          "-DOUT_ASM=${_metadata_asm}" "-DOUT_HEADER=${_symbols_header}"
          "-DOBJCOPY=${CMAKE_OBJCOPY}" "-DNM=${CMAKE_NM}"
          -P "${PROJECT_SOURCE_DIR}/cmake/stub/transplant.cmake"
  DEPENDS "${_stub_source}" "${PROJECT_SOURCE_DIR}/cmake/stub/transplant.cmake"
          "${_version_file}" quarvex_host_compiler_check
  COMMENT "Transplanting the metadata of ${QUARVEX_HOST_VERSION}"
  VERBATIM)

# The libraries' object files go in whole, as if each archive were linked with
# --whole-archive, so that -z defs checks every one of them.
add_library(quarvex_macros SHARED
  "${PROJECT_SOURCE_DIR}/src/declarations.cpp" "${_metadata_asm}" "${_symbols_header}"
  $<TARGET_OBJECTS:quarvex_core> $<TARGET_OBJECTS:quarvex_syntax> $<TARGET_OBJECTS:quarvex_host>)
# `.incbin` is invisible to the dependency scanner.
set_source_files_properties("${_metadata_asm}" PROPERTIES OBJECT_DEPENDS "${QUARVEX_META_BIN}")
target_include_directories(quarvex_macros PRIVATE "${PROJECT_SOURCE_DIR}" "${QUARVEX_GENERATED_DIR}")
set(_version_script "${PROJECT_SOURCE_DIR}/src/plugin.map")
set(QUARVEX_STUB_LIBRARY "${QUARVEX_STUB_DIR}/libdeclaration_stub.so")
# A C++ runtime of its own, hidden (the compiler's driver brings the system libstdc++), every
# symbol resolved at link time, relocations read-only once loaded, and only two exports.
set(QUARVEX_PLUGIN_LINK_OPTIONS
  -static-libstdc++ -static-libgcc
  "LINKER:--exclude-libs,ALL" "LINKER:-z,defs" "LINKER:-z,relro,-z,now"
  "LINKER:--version-script=${_version_script}")
target_link_options(quarvex_macros PRIVATE ${QUARVEX_PLUGIN_LINK_OPTIONS})
set_target_properties(quarvex_macros PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
  LINK_DEPENDS "${_version_script}")
# For the checks on the built file (tests/link), which live in another directory scope.
set_target_properties(quarvex_macros PROPERTIES
  QUARVEX_META_BIN "${QUARVEX_META_BIN}"
  QUARVEX_STUB_LIBRARY "${QUARVEX_STUB_LIBRARY}"
  QUARVEX_STUB_SOURCE "${_stub_source}"
  QUARVEX_LINK_OPTIONS "${QUARVEX_PLUGIN_LINK_OPTIONS}")
