# The plug-in for consumers: the ALIAS quarvex::macros inside a build that adds this project,
# and `cmake --install` of the plug-in with a package configuration, so that
# find_package(quarvex_macros CONFIG) gives the same imported target. The plug-in serves only
# the compiler it was built for; the package records that compiler's version.
if(NOT TARGET quarvex_macros)
  return()
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(quarvex::macros ALIAS quarvex_macros)
set_target_properties(quarvex_macros PROPERTIES EXPORT_NAME macros)

set(QUARVEX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/quarvex_macros")
install(TARGETS quarvex_macros EXPORT quarvex_macros_targets
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(EXPORT quarvex_macros_targets NAMESPACE quarvex:: FILE quarvex_macros-targets.cmake
        DESTINATION "${QUARVEX_INSTALL_CMAKEDIR}")
string(REPLACE "\\" "\\\\" _quarvex_version_text "${QUARVEX_HOST_VERSION}")
string(REPLACE "\"" "\\\"" _quarvex_version_text "${_quarvex_version_text}")
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/quarvex_macros-config.cmake" CONTENT
"# The plug-in quarvex::macros, built for ${QUARVEX_HOST_VERSION}.
include(\"\${CMAKE_CURRENT_LIST_DIR}/quarvex_macros-targets.cmake\")
# The `rustc -V` text of the compiler the plug-in serves; rustc refuses it for any other.
set(quarvex_macros_RUSTC_VERSION \"${_quarvex_version_text}\")
set(quarvex_macros_BRIDGE_VARIANT \"${QUARVEX_HOST_VARIANT}\")
")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/quarvex_macros-config-version.cmake"
                                 COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/quarvex_macros-config.cmake"
              "${PROJECT_BINARY_DIR}/quarvex_macros-config-version.cmake"
        DESTINATION "${QUARVEX_INSTALL_CMAKEDIR}")
