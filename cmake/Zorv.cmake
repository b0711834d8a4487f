# Helpers shared by every library directory: warnings, sanitizers, libraries, their tests.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Optimisation in the sanitizer build. Compiling was most of `make test`, and nearly all of a
# compile is the optimiser's work on the instrumented code: libraries and programs at -Og took a
# third less than at -O1, the tests run about as fast (3 % more test time); test files at -O0 a
# tenth less than at -Og.
set(ZORV_SANITIZE_OPT -Og CACHE STRING "Optimisation of libraries and programs in the sanitizer build")
set(ZORV_SANITIZE_TEST_OPT -O0 CACHE STRING "Optimisation of test files in the sanitizer build")
if(ZORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer ${ZORV_SANITIZE_OPT})
  # Not position-independent: each ctest entry is a start of its program, and a position-
  # independent test program applied over a million relocations, most of them for the
  # sanitizers' own data, at every start: a quarter of the processor time a start took.
  add_link_options(-fsanitize=address,undefined -no-pie)
endif()

# lld where it is installed: it links a sanitizer test program in about half the time of the
# default linker. The static programs of the nested build keep the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZORV_HAVE_LLD)
set(ZORV_LINKER_OPTIONS)
if(ZORV_HAVE_LLD AND NOT ZORV_STATIC_PROGRAMS)
  set(ZORV_LINKER_OPTIONS -fuse-ld=lld)
  add_link_options(${ZORV_LINKER_OPTIONS})
endif()

# Unity builds: each library and each test program compiles its sources in batches, one
# translation unit per batch, which spares the compiler most of the headers it parsed (or the
# precompiled header it loaded) again for every file. A batch includes its files by path, so a
# compile error still names its file; names with internal linkage (static, anonymous namespaces)
# must differ between the files of a library, and between the files of a test program unless
# the file is named in the program's ALONE list, which compiles it by itself.
option(ZORV_UNITY "Compile libraries and test programs in unity batches" ON)
set(ZORV_UNITY_BATCH 8 CACHE STRING "Sources per unity batch of a library")
# Test programs take larger batches: their files share GoogleTest's and the fixtures' inline code,
# which every batch compiles again (16 took a sixth less than 8, 32 less again).
set(ZORV_UNITY_TEST_BATCH 32 CACHE STRING "Sources per unity batch of a test program, 0 for none")

# zorv_fast_build(TARGET [TESTS] [OWN_PCH] [ALONE file...]): the unity batches for TARGET. With
# TESTS, for a test program: batches of ZORV_UNITY_TEST_BATCH, the files named by ALONE (relative
# to the directory's tests/, or absolute) compiled by themselves, and a precompiled header:
# GoogleTest, the standard headers most tests use and, where TARGET links the runtime, its common
# headers. Test programs share that header, one for those with the runtime and one for those
# without, as they are compiled with the same options; OWN_PCH gives a program with options of
# its own (another sanitizer) a header of its own. Applied by
# zorv_library() and zorv_tests(); a test program made by hand calls it itself.
function(zorv_fast_build target)
  cmake_parse_arguments(ARG "TESTS;OWN_PCH" "" "ALONE" ${ARGN})
  set(batch ${ZORV_UNITY_BATCH})
  if(ARG_TESTS)
    set(batch ${ZORV_UNITY_TEST_BATCH})
  endif()
  if(ZORV_UNITY AND batch GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
  foreach(f ${ARG_ALONE})
    if(NOT IS_ABSOLUTE ${f})
      set(f ${CMAKE_CURRENT_SOURCE_DIR}/tests/${f})
    endif()
    set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  if(ARG_TESTS AND ZORV_SANITIZE)
    # Test files are mostly expectations around calls into the libraries, which keep theirs:
    # optimised under the sanitizers' checks they took twice the compile time. A test file that
    # needs the optimiser (a frame of a known shape) sets COMPILE_OPTIONS -Og on itself, which
    # also keeps it out of the unity batches, and SKIP_PRECOMPILE_HEADERS (the header is -O0's).
    target_compile_options(${target} PRIVATE ${ZORV_SANITIZE_TEST_OPT})
  endif()
  if(ARG_TESTS)
    # Every test program with -pthread (most have it from the platform's libraries), so that
    # the shared header, made with it, serves all of them.
    target_compile_options(${target} PRIVATE -pthread)
    zorv_links(runtime ${target} with_runtime)
    set(kind platform)
    if(with_runtime)
      set(kind runtime)
    endif()
    if(ARG_OWN_PCH)
      zorv_test_pch(${target} ${with_runtime})
    else()
      zorv_shared_test_pch(${kind} ${with_runtime} owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
  endif()
endfunction()

# zorv_test_pch(TARGET WITH_RUNTIME): the test programs' precompiled header on TARGET.
function(zorv_test_pch target with_runtime)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
    <memory> <random> <string> <thread> <vector>)
  if(with_runtime)
    target_precompile_headers(${target} PRIVATE
      ${PROJECT_SOURCE_DIR}/runtime/Alloc.h ${PROJECT_SOURCE_DIR}/runtime/String.h
      ${PROJECT_SOURCE_DIR}/runtime/StringBuf.h)
  endif()
endfunction()

# zorv_shared_test_pch(KIND WITH_RUNTIME OUT): OUT is the target whose precompiled header the test
# programs of KIND (runtime or platform) reuse, made on first use. It is a target of its own, not
# the first test program: the compiler refuses a header made with other definitions than the
# file's (each program's ZORV_TEST_DATA), and accepts one made without them; it also refuses one
# made without _REENTRANT (-pthread) for a file with it.
function(zorv_shared_test_pch kind with_runtime out)
  set(owner zorv_test_pch_${kind})
  if(NOT TARGET ${owner})
    set(src ${PROJECT_BINARY_DIR}/${owner}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// Compiles nothing: its target builds the test programs' precompiled header.\n")
    endif()
    add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${src})
    target_link_libraries(${owner} PRIVATE GTest::gtest_main GTest::gmock)
    if(with_runtime)
      target_link_libraries(${owner} PRIVATE runtime)
    endif()
    target_compile_options(${owner} PRIVATE -pthread)
    if(ZORV_SANITIZE)
      target_compile_options(${owner} PRIVATE ${ZORV_SANITIZE_TEST_OPT})
    endif()
    zorv_test_pch(${owner} ${with_runtime})
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# zorv_links(LIB TARGET OUT): OUT is true where TARGET links LIB, directly or through others.
# The platform's tests must not see the runtime's headers: the platform depends on no library.
function(zorv_links lib target out)
  set(seen)
  set(todo ${target})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t STREQUAL lib)
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} LINK_LIBRARIES)
    endif()
    get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l ${links} ${ilinks})
      if(l AND TARGET ${l})
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The tests that take longest start first, so that the last minutes of a parallel run are not
# one long boot alone: at the end of each library directory, its qemu boots get a high cost and
# its fuzzers a middle one (ctest then orders by the times of the previous run).
function(zorv_test_costs)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    get_test_property(${t} LABELS labels)
    if("qemu" IN_LIST labels)
      set_tests_properties(${t} PROPERTIES COST 1000)
    elseif("fuzz" IN_LIST labels)
      set_tests_properties(${t} PROPERTIES COST 100)
    endif()
  endforeach()
endfunction()

# zorv_library(NAME [DEPS lib...] [EXCLUDE regex...] [ALONE file...])
# A static library of every .cpp below the current directory, except tests/, fuzz/ and bench/.
# Include paths are rooted at the project: #include "runtime/String.h". ALONE names files
# (relative to the directory) that keep out of unity batches: one whose batch took several times
# the compile time of its files one by one (the optimiser's work on a function grows faster than
# its size once the batch's other files are inlined into it).
function(zorv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;ALONE" ${ARGN})
  get_property(costs DIRECTORY PROPERTY ZORV_TEST_COSTS)
  if(NOT costs)
    set_property(DIRECTORY PROPERTY ZORV_TEST_COSTS ON)
    cmake_language(DEFER CALL zorv_test_costs)
  endif()
  # Matched below the library's directory only: a checkout that itself lies under a folder named
  # like one of these lost every source to the filter.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "(^|/)(tests|fuzz|bench)/")
  list(TRANSFORM srcs PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  foreach(rx ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    zorv_fast_build(${name} ALONE ${ARG_ALONE})
  else()
    # Headers only, so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zorv_build_picture_helper(TARGET): TARGET, a program run from the build (a test program, a
# sampler, a benchmark), draws server pictures with the build's zorv-picture, which lies beside
# zorv and not beside it. zorv itself looks for its helper beside itself only.
function(zorv_build_picture_helper target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/drawing/helper/BuildPictureHelper.cpp)
  target_compile_definitions(${target} PRIVATE ZORV_BUILD_PICTURE_HELPER="$<TARGET_FILE:zorv-picture>")
  add_dependencies(${target} zorv-picture)
endfunction()

# zorv_tests(NAME [DEPS lib...] [ALONE file...])
# One GoogleTest program, NAME_tests, from tests/*.cpp, a ctest entry per suite; every entry
# carries the label NAME, so that `ctest -L NAME` runs this library's tests. ALONE names the test
# files that keep out of unity batches (helpers named like another file's).
function(zorv_tests name)
  if(NOT ZORV_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  zorv_fast_build(${name}_tests TESTS ALONE ${ARG_ALONE})
  if(TARGET zorv-picture)
    zorv_links(drawing ${name}_tests with_drawing)
    if(with_drawing)
      zorv_build_picture_helper(${name}_tests)
    endif()
  endif()
  target_compile_definitions(${name}_tests PRIVATE
    ZORV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ZORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  zorv_gtest_suites(${name}_tests PROPERTIES LABELS ${name} TIMEOUT 900)
endfunction()

# zorv_python_unittests(NAME)
# A Python peer's own tests: one ctest entry NAME_<module> per tests/test_<module>.py of the
# current directory, run there with `python3 -B -m unittest`; labels "tools" and NAME.
function(zorv_python_unittests name)
  if(NOT ZORV_TESTS)
    return()
  endif()
  # The system interpreter first: version-manager shims in PATH cost seconds per start.
  find_program(ZORV_UNITTEST_PYTHON NAMES python3 PATHS /usr/bin /bin NO_DEFAULT_PATH)
  find_program(ZORV_UNITTEST_PYTHON NAMES python3 REQUIRED)
  file(GLOB modules RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.py)
  foreach(file ${modules})
    string(REGEX REPLACE "^test_(.*)\\.py$" "\\1" mod ${file})
    add_test(NAME ${name}_${mod}
      COMMAND ${ZORV_UNITTEST_PYTHON} -B -m unittest tests.test_${mod}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name}_${mod} PROPERTIES LABELS "tools;${name}" TIMEOUT 120)
  endforeach()
endfunction()

# zorv_fuzzer(NAME SOURCE file [DIRS dir...] [FILES file...] [LINK flags...] [MAX_LEN n]
#             [EXCLUDE regex...])
# A libFuzzer program built with clang from the fuzz entry point, every .cpp of the listed library
# directories and the listed single files, and a test (labels: the directory's and "fuzz") that
# runs it over its seed corpus (fuzz/NAME/) and the kept regression inputs (tests/data/NAME/)
# for ZORV_FUZZ_SECONDS seconds, 4 when unset: `make test` stays short, `make fuzz` runs longer.
# LINK may hold compile options too (-I, -D, -pthread), which its sources are compiled with.
# Skipped when clang is missing. Target `fuzzers` builds them all.
find_program(ZORV_CLANGXX NAMES clang++ clang++-14)
function(zorv_fuzzer name)
  # SECONDS is still taken from older calls and ignored: ZORV_FUZZ_SECONDS sets every run.
  cmake_parse_arguments(ARG "" "SOURCE;MAX_LEN;SECONDS" "DIRS;FILES;LINK;EXCLUDE" ${ARGN})
  if(NOT ZORV_CLANGXX OR NOT ZORV_TESTS)
    return()
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  set(srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
  foreach(d ${ARG_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${d}/*.cpp)
    foreach(rx ${ARG_EXCLUDE})
      list(FILTER s EXCLUDE REGEX "${rx}")
    endforeach()
    list(APPEND srcs ${s})
  endforeach()
  foreach(f ${ARG_FILES})
    list(APPEND srcs ${PROJECT_SOURCE_DIR}/${f})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # The build rules are made at the end of the top directory, where every fuzzer is known.
  set_property(GLOBAL APPEND PROPERTY ZORV_FUZZERS ${name})
  set_property(GLOBAL PROPERTY ZORV_FUZZER_${name}_OUT ${out})
  set_property(GLOBAL PROPERTY ZORV_FUZZER_${name}_SOURCES ${srcs})
  set_property(GLOBAL PROPERTY ZORV_FUZZER_${name}_LINK ${ARG_LINK})
  get_property(deferred GLOBAL PROPERTY ZORV_FUZZ_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ZORV_FUZZ_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zorv_fuzz_rules)
  endif()
  get_filename_component(label ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  set(corpora ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/${name})
    list(APPEND corpora ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/${name})
  endif()
  # The folders come as arguments, not spliced into the script: a build folder may hold quotes.
  add_test(NAME ${name}
    COMMAND sh -c "work=\"$1\"; out=\"$2\"; shift 2; mkdir -p \"$work\" && exec \"$out\" -max_total_time=\${ZORV_FUZZ_SECONDS:-4} -max_len=${ARG_MAX_LEN} -seed=1 -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \"$work\" \"$@\""
            sh ${work} ${out} ${corpora})
  # No time-out of its own: the run ends itself, and `make fuzz` sets ctest's for long runs.
  set_tests_properties(${name} PROPERTIES LABELS "${label};fuzz")
endfunction()

# The fuzzers' build rules: each source is compiled once with the fuzzing flags, however many
# fuzzers link it (they used to compile the runtime again each, one file after another), and
# each fuzzer links its own list of those objects. A fuzzer's sources of one library compile in
# unity batches of ZORV_UNITY_BATCH, as the library itself does (any two files of a library may
# share a batch): batches of the same files are shared between fuzzers. Compiled one by one, the
# fuzz objects were the largest single stage of `make test`. Include paths given with the link
# flags (the platform's cairo headers) are passed to every fuzz object, so that the runtime and
# the message library are not compiled a second time for the one fuzzer that needs them; only
# definitions (-D) keep a fuzzer's objects apart.
function(zorv_fuzz_rules)
  get_property(fuzzers GLOBAL PROPERTY ZORV_FUZZERS)
  set(common_flags -std=c++20 -gline-tables-only -O1 -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -I${PROJECT_SOURCE_DIR})
  set(include_flags)
  foreach(name ${fuzzers})
    get_property(link GLOBAL PROPERTY ZORV_FUZZER_${name}_LINK)
    foreach(flag ${link})
      if(flag MATCHES "^-(I|isystem|pthread)" AND NOT flag IN_LIST include_flags)
        list(APPEND include_flags ${flag})
      endif()
    endforeach()
  endforeach()
  set(batch_size ${ZORV_UNITY_BATCH})
  if(NOT ZORV_UNITY)
    set(batch_size 1)
  endif()
  set(targets)
  foreach(name ${fuzzers})
    get_property(out GLOBAL PROPERTY ZORV_FUZZER_${name}_OUT)
    get_property(srcs GLOBAL PROPERTY ZORV_FUZZER_${name}_SOURCES)
    get_property(link GLOBAL PROPERTY ZORV_FUZZER_${name}_LINK)
    # Definitions given with the link flags; objects compiled with other ones are kept apart.
    set(defines)
    foreach(flag ${link})
      if(flag MATCHES "^-D")
        list(APPEND defines ${flag})
      endif()
    endforeach()
    set(objdir ${PROJECT_BINARY_DIR}/fuzzobj)
    if(defines)
      string(MD5 tag "${defines}")
      string(SUBSTRING ${tag} 0 8 tag)
      set(objdir ${objdir}/${tag})
    endif()
    # The entry point (first) compiles alone; the others are grouped by library (their top
    # directory), in the order given, and cut into batches.
    list(POP_FRONT srcs entry)
    set(units ${entry})
    set(libs)
    foreach(src ${srcs})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      string(REGEX REPLACE "/.*" "" lib ${rel})
      if(NOT lib IN_LIST libs)
        list(APPEND libs ${lib})
        set(lib_srcs_${lib})
      endif()
      list(APPEND lib_srcs_${lib} ${src})
    endforeach()
    foreach(lib ${libs})
      list(LENGTH lib_srcs_${lib} n)
      set(i 0)
      while(i LESS n)
        math(EXPR left "${n} - ${i}")
        if(left GREATER batch_size)
          set(left ${batch_size})
        endif()
        list(SUBLIST lib_srcs_${lib} ${i} ${left} batch)
        math(EXPR i "${i} + ${left}")
        if(left EQUAL 1)
          list(APPEND units ${batch})
          continue()
        endif()
        string(MD5 key "${batch}")
        string(SUBSTRING ${key} 0 8 key)
        set(unity ${objdir}/unity/${lib}_${key}.cpp)
        get_property(known GLOBAL PROPERTY "ZORV_FUZZUNITY_${unity}")
        if(NOT known)
          set_property(GLOBAL PROPERTY "ZORV_FUZZUNITY_${unity}" ON)
          set(content "/* A unity batch of fuzz objects, made by zorv_fuzz_rules (cmake/Zorv.cmake). */\n")
          foreach(src ${batch})
            string(APPEND content "#include \"${src}\"\n")
          endforeach()
          file(GENERATE OUTPUT ${unity} CONTENT "${content}")
        endif()
        list(APPEND units ${unity})
      endwhile()
    endforeach()
    set(objs)
    foreach(src ${units})
      string(FIND "${src}" "${objdir}/unity/" at)
      if(at EQUAL 0)
        file(RELATIVE_PATH rel ${objdir} ${src})
        set(what "unity batch ${rel}")
      else()
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
        set(what ${rel})
      endif()
      set(obj ${objdir}/${rel}.o)
      get_property(known GLOBAL PROPERTY "ZORV_FUZZOBJ_${obj}")
      if(NOT known)
        set_property(GLOBAL PROPERTY "ZORV_FUZZOBJ_${obj}" ON)
        add_custom_command(OUTPUT ${obj}
          COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${ZORV_CLANGXX} ${common_flags} -fsanitize=fuzzer-no-link
                  ${include_flags} ${defines} -MD -MF ${obj}.d -c ${src} -o ${obj}
          DEPENDS ${src}
          DEPFILE ${obj}.d
          COMMENT "Building fuzz object ${what}"
          VERBATIM)
      endif()
      list(APPEND objs ${obj})
    endforeach()
    add_custom_command(OUTPUT ${out}
      COMMAND ${ZORV_CLANGXX} -fsanitize=fuzzer,address,undefined ${ZORV_LINKER_OPTIONS} ${objs} -o ${out} ${link}
      DEPENDS ${objs}
      COMMENT "Linking fuzzer ${name}"
      VERBATIM)
    add_custom_target(${name}_fuzzer ALL DEPENDS ${out})
    list(APPEND targets ${name}_fuzzer)
  endforeach()
  add_custom_target(fuzzers DEPENDS ${targets})
endfunction()
