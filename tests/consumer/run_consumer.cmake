# Builds tests/consumer/project against this source tree in one of two ways:
#   MODE=subdirectory: the project adds the tree with add_subdirectory;
#   MODE=install: the tree is built on its own, installed with cmake --install into a prefix,
#                 and the project finds the package there.
# Run with cmake -DMODE=... -DSOURCE_DIR=... -DWORK_DIR=... -DRUSTC=... -DGENERATOR=...
#                -DCXX=... -DCC=... -P run_consumer.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    list(JOIN ARGN " " _command)
    message(FATAL_ERROR "${_command} failed (${_rc}):\n${_out}")
  endif()
endfunction()

set(_project "${CMAKE_CURRENT_LIST_DIR}/project")
set(_common -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${CC}"
            "-DQUARVEX_RUSTC=${RUSTC}")
file(REMOVE_RECURSE "${WORK_DIR}")
if(MODE STREQUAL "subdirectory")
  run("${CMAKE_COMMAND}" -S "${_project}" -B "${WORK_DIR}/consumer" ${_common}
      -DCMAKE_BUILD_TYPE=Release -DQUARVEX_MODE=subdirectory "-DQUARVEX_SOURCE_DIR=${SOURCE_DIR}")
elseif(MODE STREQUAL "install")
  run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/library" ${_common}
      -DCMAKE_BUILD_TYPE=Release -DQUARVEX_TESTS=OFF -DQUARVEX_TOOLS=OFF)
  run("${CMAKE_COMMAND}" --build "${WORK_DIR}/library" --target quarvex_macros)
  run("${CMAKE_COMMAND}" --install "${WORK_DIR}/library" --prefix "${WORK_DIR}/prefix")
  file(GLOB _installed "${WORK_DIR}/prefix/lib*/libquarvex_macros.so")
  if(NOT _installed)
    message(FATAL_ERROR "cmake --install put no libquarvex_macros.so under ${WORK_DIR}/prefix")
  endif()
  run("${CMAKE_COMMAND}" -S "${_project}" -B "${WORK_DIR}/consumer" ${_common}
      -DQUARVEX_MODE=package "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix")
else()
  message(FATAL_ERROR "MODE must be subdirectory or install")
endif()
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
if(NOT EXISTS "${WORK_DIR}/consumer/libxq.rlib")
  message(FATAL_ERROR "the crate xq was not built")
endif()
message(STATUS "consumer (${MODE}): the crate xq built against quarvex::macros")
