# The Python tests run under pytest: Debian's python3-pytest, which loads only
# in Debian's own interpreter (another python3 may come first on PATH).
# Included by tests/ and tests/web/, which name what they leave out when
# CALC_PYTEST_MISSING is not empty (calc_pytest_needed).
find_program(CALC_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH
             DOC "The Python interpreter that runs the Python tests under pytest")
set(CALC_PYTEST_MISSING "")
if(NOT CALC_PYTHON)
  set(CALC_PYTEST_MISSING "/usr/bin/python3 not found (Debian package python3)")
else()
  execute_process(COMMAND ${CALC_PYTHON} -c "import pytest" RESULT_VARIABLE no_pytest OUTPUT_QUIET ERROR_QUIET)
  if(NOT no_pytest EQUAL 0)
    set(CALC_PYTEST_MISSING "pytest not found for ${CALC_PYTHON} (Debian package python3-pytest)")
  endif()
endif()

# calc_pytest_needed(WHAT): without pytest, a build that asks for the tests
# (CALC_WITH_TESTS=ON) stops with what is missing; AUTO leaves WHAT out and
# says so in a line "skipped: WHAT, why", which scripts/bootstrap.sh reads.
function(calc_pytest_needed what)
  if(NOT CALC_PYTEST_MISSING)
    return()
  endif()
  if("$CACHE{CALC_WITH_TESTS}" STREQUAL "AUTO")
    message(STATUS "skipped: ${what}, ${CALC_PYTEST_MISSING}")
  else()
    message(FATAL_ERROR "The ${what} need pytest: ${CALC_PYTEST_MISSING}. "
                        "Configure with -DCALC_WITH_TESTS=AUTO to leave them out.")
  endif()
endfunction()

# calc_case_tables(OUT): the tables of whole-run cases, tests/cases/*.txt,
# the build configured again when one is added or removed.
function(calc_case_tables out)
  file(GLOB tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/cases/*.txt)
  set(${out} "${tables}" PARENT_SCOPE)
endfunction()

# calc_add_pytest(NAME FILE [TIMEOUT SECONDS] [LABELS LABEL...] [ENVIRONMENT VAR=VALUE...])
#
# One CTest test NAME that runs the pytest file FILE (relative to the calling
# folder) with the caller's CALC_TEST_ENVIRONMENT and ENVIRONMENT. A file
# some of whose tests were skipped, and none failed, ends with status 77:
# CTest lists it among the tests that did not run. Without pytest nothing is
# added.
function(calc_add_pytest name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "LABELS;ENVIRONMENT")
  if(CALC_PYTEST_MISSING)
    return()
  endif()
  # The files the tests make go to a folder of the test's own in the build
  # tree, emptied when the test starts.
  add_test(NAME ${name} COMMAND ${CALC_PYTHON} -m pytest --basetemp=${CMAKE_CURRENT_BINARY_DIR}/${name}.tmp
                                ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  set(environment ${CALC_TEST_ENVIRONMENT} ${arg_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${environment}")
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
  endif()
endfunction()
