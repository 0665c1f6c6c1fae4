# Every test has a time limit, so that a stuck test fails instead of stalling the run. A test
# that sets no TIMEOUT of its own gets the largest limit of its labels here, or the default
# when none of its labels has one. Tests that build with real compilers set theirs with the
# test.
set(QUARVEX_TEST_TIMEOUTS unit=60 link=120 corpus=120 cargo=300 real=300 simulated=300)
set(QUARVEX_TEST_TIMEOUT_DEFAULT 120)

# quarvex_test_timeout(<out> <label>...): the limit in seconds for a test with these labels.
function(quarvex_test_timeout out)
  set(_limit 0)
  foreach(_entry ${QUARVEX_TEST_TIMEOUTS})
    string(REPLACE "=" ";" _pair "${_entry}")
    list(GET _pair 0 _label)
    list(GET _pair 1 _seconds)
    if(_label IN_LIST ARGN AND _seconds GREATER _limit)
      set(_limit ${_seconds})
    endif()
  endforeach()
  if(_limit EQUAL 0)
    set(_limit ${QUARVEX_TEST_TIMEOUT_DEFAULT})
  endif()
  set(${out} ${_limit} PARENT_SCOPE)
endfunction()

# quarvex_discover_tests(<target> <prefix> [<label>...]): the GoogleTest cases of <target> as
# tests <prefix>.<suite>.<case>, with the labels given, and the limit of those labels and of
# the folder's (QUARVEX_TEST_LABELS, set by tests/CMakeLists.txt before it adds the folder).
function(quarvex_discover_tests target prefix)
  quarvex_test_timeout(_timeout ${ARGN} ${QUARVEX_TEST_LABELS})
  set(_properties TIMEOUT ${_timeout})
  if(ARGN)
    list(JOIN ARGN "\\;" _labels)
    list(APPEND _properties LABELS "${_labels}")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${prefix}."
                       PROPERTIES ${_properties})
endfunction()

# quarvex_test_timeouts(): the limit of its labels, and of the folder's, on every test that
# the calling directory adds with add_test and that sets none itself. Called anywhere in a
# CMakeLists.txt that adds tests: it runs when the directory is done. (GoogleTest cases get
# theirs from quarvex_discover_tests; config.every_test_has_a_timeout finds any test left out.)
function(quarvex_test_timeouts)
  cmake_language(DEFER CALL _quarvex_apply_test_timeouts)
endfunction()

function(_quarvex_apply_test_timeouts)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(_test ${_tests})
    get_test_property(${_test} TIMEOUT _timeout)
    if(_timeout)
      continue()
    endif()
    get_test_property(${_test} LABELS _labels)
    if(NOT _labels)
      set(_labels "")
    endif()
    quarvex_test_timeout(_timeout ${_labels} ${QUARVEX_TEST_LABELS})
    set_tests_properties(${_test} PROPERTIES TIMEOUT ${_timeout})
  endforeach()
endfunction()
