# Build-time guard, run on every build: records `RUSTC -vV` in VERSION_FILE (rewritten only
# when it changed, so that the metadata is rebuilt exactly when the compiler changed) and
# stops when the release is no longer the one the build was configured for, or (a nightly
# updated across a bridge change) no longer speaks the bridge variant chosen for it.
#
#   cmake -DRUSTC=... -DEXPECTED_RELEASE=... [-DEXPECTED_VARIANT=...] -DVERSION_FILE=...
#         -P check-compiler.cmake
execute_process(COMMAND "${RUSTC}" -vV TIMEOUT 60 OUTPUT_VARIABLE vv ERROR_VARIABLE err
                RESULT_VARIABLE rc)
if(rc MATCHES "timeout")
  message(FATAL_ERROR "'${RUSTC} -vV' did not answer within 60 s")
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "'${RUSTC} -vV' failed (${rc}): ${err}")
endif()
if(NOT vv MATCHES "(^|\n)release: ([^\n]+)" OR NOT CMAKE_MATCH_2 STREQUAL EXPECTED_RELEASE)
  message(FATAL_ERROR "${RUSTC} is no longer rustc ${EXPECTED_RELEASE} (now: '${CMAKE_MATCH_2}'); "
                      "re-run cmake so that the bridge is chosen for the new release")
endif()
if(EXPECTED_VARIANT)
  include("${CMAKE_CURRENT_LIST_DIR}/../BridgeVariants.cmake")
  quarvex_bridge_variant_for("${vv}" now)
  if(NOT now_VARIANT STREQUAL EXPECTED_VARIANT)
    message(FATAL_ERROR "${RUSTC} (${now_VERSION}) no longer speaks the bridge variant "
                        "${EXPECTED_VARIANT} (now: '${now_VARIANT}' ${now_ERROR}); re-run cmake so "
                        "that the bridge is chosen for it")
  endif()
endif()
file(WRITE "${VERSION_FILE}.new" "${vv}")
file(COPY_FILE "${VERSION_FILE}.new" "${VERSION_FILE}" ONLY_IF_DIFFERENT)
file(REMOVE "${VERSION_FILE}.new")
