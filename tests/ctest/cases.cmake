# Read by ctest when it starts (a TEST_INCLUDE_FILES script): one test per case of a test
# binary, each reading its result from the binary's one run (run_cases.sh, the test named after
# the binary, set up as a fixture the cases require). The cases are listed by the binary itself
# and listed again only when it has been rebuilt.
#
# Expects: SORVELLA_BINARY, SORVELLA_TEST (the fixture of the binary's run), SORVELLA_LOGS (the
# run's logs, one a shard), SORVELLA_CASES_FILE, SORVELLA_CASE_RESULT (case_result.sh),
# SORVELLA_LABELS.
if(NOT EXISTS "${SORVELLA_BINARY}")
  return()
endif()
if(NOT EXISTS "${SORVELLA_CASES_FILE}" OR "${SORVELLA_BINARY}" IS_NEWER_THAN "${SORVELLA_CASES_FILE}")
  execute_process(COMMAND "${SORVELLA_BINARY}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE listed ERROR_QUIET TIMEOUT 120)
  if(NOT listed EQUAL 0)
    # The binary's own test fails as well; no cases to show.
    return()
  endif()
  # "Suite." lines, each followed by "  Case" lines; parameters after a '#'.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(cases "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ]+\\.)$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$")
      set(case "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT case MATCHES "^DISABLED_")
        list(APPEND cases "${suite}${case}")
      endif()
    endif()
  endforeach()
  string(REPLACE ";" "\n" content "${cases}")
  file(WRITE "${SORVELLA_CASES_FILE}" "${content}\n")
endif()
file(STRINGS "${SORVELLA_CASES_FILE}" cases)
foreach(case IN LISTS cases)
  add_test("${SORVELLA_TEST}/${case}" sh "${SORVELLA_CASE_RESULT}" "${case}" ${SORVELLA_LOGS})
  set_tests_properties("${SORVELLA_TEST}/${case}" PROPERTIES
    FIXTURES_REQUIRED "${SORVELLA_TEST}" SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS "${SORVELLA_LABELS}")
endforeach()
