# The plug-in file a real rustc loads: libquarvex_macros.so. It is the library root
# (the bridge client, quarvex_bridge, and what it links) plus two things made for one compiler: that compiler's
# metadata, transplanted from a declaration stub, and the declarations table under the name
# the metadata leads the compiler to look up. Included from bridge/CMakeLists.txt; needs
# cmake/HostCompiler.cmake's results.

# quarvex_add_plugin(<target> RUSTC <rustc> HOST <prefix> DIR <dir>)
# Builds <dir>/libquarvex_macros.so for the compiler <rustc>, whose reading by
# quarvex_read_host_compiler is in the variables <prefix>_*. Generated files go to
# <dir>/generated, the stub's build to <dir>/declaration-stub.
function(quarvex_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "RUSTC;HOST;DIR" "")
  set(_stub_source "${PROJECT_SOURCE_DIR}/cmake/stub/lib.rs")
  set(_version_script "${PROJECT_SOURCE_DIR}/bridge/plugin.map")
  # A C++ runtime of its own, hidden (the compiler's driver brings the system libstdc++),
  # every symbol resolved at link time, relocations read-only once loaded, two exports.
  set(_link_options
    -static-libstdc++ -static-libgcc
    "LINKER:--exclude-libs,ALL" "LINKER:-z,defs" "LINKER:-z,relro,-z,now"
    "LINKER:--version-script=${_version_script}")
  set(_generated "${arg_DIR}/generated")
  set(_stub_dir "${arg_DIR}/declaration-stub")
  set(_meta_bin "${_stub_dir}/meta.bin")
  set(_version_file "${_stub_dir}/rustc-vV.txt")
  set(_metadata_asm "${_generated}/metadata.S")
  set(_symbols_header "${_generated}/quarvex/plugin_symbols.h")
  quarvex_write_host_header("${_generated}" ${arg_HOST})

  # Runs on every build; touches the version file only when the compiler's -vV text changed.
  add_custom_target(${target}_compiler_check
    COMMAND "${CMAKE_COMMAND}" "-DRUSTC=${arg_RUSTC}"
            "-DEXPECTED_RELEASE=${${arg_HOST}_RELEASE}"
            "-DEXPECTED_VARIANT=${${arg_HOST}_TABLE_VARIANT}" "-DVERSION_FILE=${_version_file}"
            -P "${PROJECT_SOURCE_DIR}/cmake/stub/check-compiler.cmake"
    BYPRODUCTS "${_version_file}"
    COMMENT "Checking ${arg_RUSTC}"
    VERBATIM)

  add_custom_command(
    OUTPUT "${_meta_bin}" "${_metadata_asm}" "${_symbols_header}"
    COMMAND "${CMAKE_COMMAND}" "-DRUSTC=${arg_RUSTC}" "-DSTUB_SOURCE=${_stub_source}"
            "-DWORK_DIR=${_stub_dir}" "-DMETA_BIN=${_meta_bin}"
            "-DOUT_ASM=${_metadata_asm}" "-DOUT_HEADER=${_symbols_header}"
            "-DOBJCOPY=${CMAKE_OBJCOPY}" "-DNM=${CMAKE_NM}"
            -P "${PROJECT_SOURCE_DIR}/cmake/stub/transplant.cmake"
    DEPENDS "${_stub_source}" "${PROJECT_SOURCE_DIR}/cmake/stub/transplant.cmake"
            "${_version_file}" ${target}_compiler_check
    COMMENT "Transplanting the metadata of ${${arg_HOST}_VERSION}"
    VERBATIM)

  # The libraries' object files go in whole, as if each archive were linked with
  # --whole-archive, so that -z defs checks every one of them.
  add_library(${target} SHARED
    "${PROJECT_SOURCE_DIR}/bridge/declarations.cpp" "${_metadata_asm}" "${_symbols_header}"
    $<TARGET_OBJECTS:quarvex_bridge> $<TARGET_OBJECTS:quarvex_core>
    $<TARGET_OBJECTS:quarvex_syntax> $<TARGET_OBJECTS:quarvex_host>)
  # `.incbin` is invisible to the dependency scanner.
  set_source_files_properties("${_metadata_asm}" TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS "${_meta_bin}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${_generated}")
  target_link_options(${target} PRIVATE ${_link_options})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME quarvex_macros
    LIBRARY_OUTPUT_DIRECTORY "${arg_DIR}"
    LINK_DEPENDS "${_version_script}"
    # For the checks on the built file, which live in other directory scopes.
    QUARVEX_META_BIN "${_meta_bin}"
    QUARVEX_STUB_LIBRARY "${_stub_dir}/libdeclaration_stub.so"
    QUARVEX_STUB_SOURCE "${_stub_source}"
    QUARVEX_GENERATED_DIR "${_generated}"
    QUARVEX_LINK_OPTIONS "${_link_options}")
endfunction()

quarvex_add_plugin(quarvex_macros RUSTC "${QUARVEX_RUSTC}" HOST QUARVEX_HOST
                   DIR "${PROJECT_BINARY_DIR}")
