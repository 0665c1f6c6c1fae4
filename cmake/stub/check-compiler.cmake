# Build-time guard, run on every build: records `RUSTC -vV` in VERSION_FILE (rewritten only
# when it changed, so that the metadata is rebuilt exactly when the compiler changed) and
# stops when the release is no longer the one the build was configured for, because the
# bridge family and Client record were chosen for that release.
#
#   cmake -DRUSTC=... -DEXPECTED_RELEASE=... -DVERSION_FILE=... -P check-compiler.cmake
execute_process(COMMAND "${RUSTC}" -vV OUTPUT_VARIABLE vv ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "'${RUSTC} -vV' failed (${rc}): ${err}")
endif()
if(NOT vv MATCHES "(^|\n)release: ([^\n]+)" OR NOT CMAKE_MATCH_2 STREQUAL EXPECTED_RELEASE)
  message(FATAL_ERROR "${RUSTC} is no longer rustc ${EXPECTED_RELEASE} (now: '${CMAKE_MATCH_2}'); "
                      "re-run cmake so that the bridge is chosen for the new release")
endif()
file(WRITE "${VERSION_FILE}.new" "${vv}")
file(COPY_FILE "${VERSION_FILE}.new" "${VERSION_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${VERSION_FILE}.new")
