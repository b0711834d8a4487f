# One ctest entry per GoogleTest suite instead of one per test. Every entry is a process of its
# own, and a sanitizer build pays most of a second for each (start-up and the leak check at
# exit): a suite a process runs the same tests in a quarter of the processes. ctest -R still
# picks suites; a single test runs with the program's --gtest_filter.
#
# zorv_gtest_suites(TARGET PROPERTIES prop value...)
# After each build of TARGET its suites are listed (--gtest_list_tests) into a ctest file that
# the directory's tests include.

set(ZORV_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesList.cmake)

function(zorv_gtest_suites target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_list.cmake")
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "EXE=$<TARGET_FILE:${target}>" -D "OUT=${list_file}"
            -P ${ZORV_SUITES_SCRIPT}
    VERBATIM)
  # The properties are written here, where the caller gave them; the list file only names suites.
  set(props "")
  foreach(p ${ARG_PROPERTIES})
    string(APPEND props " [==[${p}]==]")
  endforeach()
  file(WRITE ${stub}
    "if(EXISTS [==[${list_file}]==])\n"
    "  include([==[${list_file}]==])\n"
    "  set_tests_properties(\${zorv_suites} PROPERTIES${props})\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${stub})
endfunction()
