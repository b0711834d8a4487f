# Run after each build of a test program (see GTestSuites.cmake): lists its suites into the ctest
# file OUT, one add_test per suite, and the variable zorv_suites with their names.
# Input: EXE (the program), OUT.
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE errors TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${errors}${listing}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(body "")
set(names "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end their name with "." (a parameterised suite
  # may add "  # TypeParam = ..."); test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND body "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    list(APPEND names "${suite}")
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${EXE} lists no test suites")
endif()
string(REPLACE ";" "]==] [==[" quoted "${names}")
file(WRITE "${OUT}.new" "${body}set(zorv_suites [==[${quoted}]==])\n")
# Rewritten only when it changes, so ctest's record of test times is not disturbed for nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
