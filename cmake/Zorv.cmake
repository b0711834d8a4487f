# Helpers shared by every library directory: warnings, sanitizers, libraries, their tests.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(ZORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# zorv_library(NAME [DEPS lib...] [EXCLUDE regex...])
# A static library of every .cpp below the current directory, except tests/, fuzz/ and bench/.
# Include paths are rooted at the project: #include "runtime/String.h".
function(zorv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/(tests|fuzz|bench)/")
  foreach(rx ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # Headers only, so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zorv_tests(NAME [DEPS lib...])
# One GoogleTest program, NAME_tests, from tests/*.cpp; every test carries the label NAME,
# so that `ctest -L NAME` runs this library's tests.
function(zorv_tests name)
  if(NOT ZORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    ZORV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ZORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests
    PROPERTIES LABELS ${name} TIMEOUT 300
    DISCOVERY_TIMEOUT 120)
endfunction()
