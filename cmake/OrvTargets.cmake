# Shared helpers for the project's targets.
#
#   orv_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#     A static library from every .cpp below the current folder (sub-folders
#     that hold their own CMakeLists.txt are left to it).
#   orv_subdirectories()
#     Adds every immediate sub-folder that has a CMakeLists.txt.
#   orv_test(<name> [DEPS <targets...>] [SOURCES <files...>])
#     A GoogleTest executable from every .cpp below the current folder (or the
#     given SOURCES), registered with ctest one test suite per entry.
#   orv_bench(<name> [DEPS <targets...>])
#     A Google Benchmark executable; built, never run by ctest.

set(ORV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")

if(ORV_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ORV_BUILD_FUZZ needs clang (scripts/fuzz configures it)")
endif()
# ORV_FUZZ_LINK (clang): a sanitizer build of the suites whose libraries are
# compiled as a fuzz build's (the same flags, so the two share the compiler
# cache), so that the fuzz targets link libFuzzer in the same tree; their
# ctest entries run each on its seeds for ORV_FUZZ_SECONDS seconds (.ci/run).
if(ORV_FUZZ_LINK AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ORV_FUZZ_LINK needs clang")
endif()
if(NOT DEFINED ORV_FUZZ_SECONDS)
  set(ORV_FUZZ_SECONDS 3)
endif()

# The sanitizer builds are the test builds (scripts/test, .ci/run): file and
# line are all their reports need, and full debug information costs a fifth
# of the compile time and most of the link time. -DORV_DEBUG_INFO=-g restores it.
if(ORV_SANITIZE OR ORV_TSAN)
  set(ORV_DEBUG_INFO "-g1" CACHE STRING "Debug information level of the sanitizer builds")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${ORV_DEBUG_INFO}\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()
# The ThreadSanitizer build only runs the threaded suites: -O1, the level
# ThreadSanitizer is documented for, compiles its libraries in less time.
if(ORV_TSAN)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O[23]( |$)" "\\1-O1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
           "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

# Unity builds: the batches of cmake/unity-batches.txt (one "<batch> <source>"
# a line, sources relative to the source root) are each compiled as one
# translation unit, which includes its sources by their paths below the root
# (so that the compiler cache serves every checkout). Every other source, a
# new one included, is compiled alone: a file joins a batch only once the
# batch has been built with it (scripts/unity-batches writes the list).
# -DORV_UNITY=OFF compiles every file alone.
function(orv_unity target)
  if(NOT ORV_UNITY)
    return()
  endif()
  get_property(loaded GLOBAL PROPERTY ORV_UNITY_LOADED)
  if(NOT loaded)
    set_property(GLOBAL PROPERTY ORV_UNITY_LOADED TRUE)
    set(list_file "${ORV_SOURCE_ROOT}/cmake/unity-batches.txt")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
    if(EXISTS "${list_file}")
      file(STRINGS "${list_file}" lines REGEX "^[^#]")
      foreach(line IN LISTS lines)
        if(line MATCHES "^([^ ]+) +([^ ]+)$")
          set_property(GLOBAL PROPERTY "ORV_UNITY_BATCH:${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endif()
  get_filename_component(root "${ORV_SOURCE_ROOT}" ABSOLUTE)
  get_target_property(srcs ${target} SOURCES)
  set(batches)
  foreach(src IN LISTS srcs)
    get_filename_component(abs "${src}" ABSOLUTE)
    file(RELATIVE_PATH rel "${root}" "${abs}")
    get_property(batch GLOBAL PROPERTY "ORV_UNITY_BATCH:${rel}")
    get_source_file_property(own_level "${abs}" ORV_OPTIMISED_TEST)
    if(batch AND NOT own_level)
      list(APPEND batches "${batch}")
      list(APPEND "_members_${batch}" "${rel}")
      list(APPEND "_files_${batch}" "${abs}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES batches)
  foreach(batch IN LISTS batches)
    list(LENGTH "_members_${batch}" count)
    if(count LESS 2)
      continue()
    endif()
    set(content "// Unity batch ${batch} (cmake/unity-batches.txt).\n")
    foreach(rel IN LISTS "_members_${batch}")
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    set(unity "${CMAKE_CURRENT_BINARY_DIR}/unity/${batch}.cpp")
    file(CONFIGURE OUTPUT "${unity}" CONTENT "${content}" @ONLY)
    set_source_files_properties(${_files_${batch}} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE "${unity}")
  endforeach()
endfunction()

function(orv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # GCC 12 misreports std::string concatenation as overlapping memcpy at -O3
  # (-Wrestrict false positive, fixed in GCC 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

#   orv_sanitize(<target> [PROGRAM])
#     PROGRAM: a test program, benchmark or tool, which no fuzz target links.
function(orv_sanitize target)
  if((ORV_BUILD_FUZZ OR ORV_FUZZ_LINK) AND NOT "PROGRAM" IN_LIST ARGN)
    # Every library of a fuzz build: libFuzzer's coverage feedback and ASan
    # and UBSan reach the libraries a fuzz target links, not only its own file.
    # The programs that libFuzzer never runs go without the coverage, which
    # costs a fifth of their compile time and finds nothing there.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  elseif(ORV_SANITIZE OR ORV_BUILD_FUZZ OR ORV_FUZZ_LINK)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(ORV_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# Collects sources below `dir`, skipping sub-folders that own a CMakeLists.txt.
function(orv_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  file(GLOB_RECURSE owners CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  set(result)
  foreach(src IN LISTS all)
    set(skip FALSE)
    foreach(owner IN LISTS owners)
      get_filename_component(odir "${owner}" DIRECTORY)
      string(FIND "${src}" "${odir}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
        break()
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND result "${src}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(orv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    orv_collect_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${ORV_SOURCE_ROOT}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads PRIVATE ${ARG_PRIVATE_DEPS})
    orv_warnings(${name})
    orv_sanitize(${name})
    orv_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${ORV_SOURCE_ROOT}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

function(orv_executable name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  orv_warnings(${name})
  orv_sanitize(${name} PROGRAM)
  orv_unity(${name})
endfunction()

# Test code (the GoogleTest programs, the standalone fuzz driver, benchmarks in
# a sanitizer build) is compiled without optimisation: it only drives the
# libraries, which keep the build's own level, and optimising its many large
# test bodies was most of the build's time (-O0 compiles them in half the
# time of -Og).
function(orv_test_code target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  # GCC 12 reports std::regex internals as maybe-uninitialized under the
  # sanitizers (a false positive in libstdc++); tests use std::regex freely.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Test sources whose own loops do the work (brute-force references over many
# thousand cases), where unoptimised code would cost more time running than it
# saves compiling: compiled at the build's level, outside the unity batches
# and without the shared precompiled header, which holds the test flags.
# Called before the program is made from them.
function(orv_optimised_test_sources)
  foreach(src IN LISTS ARGN)
    get_filename_component(abs "${src}" ABSOLUTE)
    set_source_files_properties("${abs}" PROPERTIES ORV_OPTIMISED_TEST ON SKIP_PRECOMPILE_HEADERS ON
                                COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O2>")
  endforeach()
endfunction()

# One precompiled header for every GoogleTest program: GoogleTest and the
# standard headers most tests include. The programs reuse it, so this target's
# flags are theirs (test code, sanitizers, position-independent executable).
function(orv_test_pch)
  if(TARGET orv_test_pch)
    return()
  endif()
  set(src "${CMAKE_BINARY_DIR}/orv_test_pch.cpp")
  file(CONFIGURE OUTPUT "${src}" CONTENT "// Host of the tests' precompiled header.\n")
  add_library(orv_test_pch OBJECT "${src}")
  set_target_properties(orv_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(orv_test_pch PRIVATE -fPIE)
  target_link_libraries(orv_test_pch PRIVATE GTest::gtest)
  orv_warnings(orv_test_pch)
  orv_sanitize(orv_test_pch PROGRAM)
  orv_test_code(orv_test_pch)
  target_precompile_headers(orv_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <filesystem> <fstream>
    <functional> <memory> <sstream> <string> <vector>)
endfunction()

macro(orv_subdirectories)
  file(GLOB _orv_children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  list(SORT _orv_children)
  foreach(_orv_child IN LISTS _orv_children)
    get_filename_component(_orv_child_dir "${_orv_child}" DIRECTORY)
    add_subdirectory("${_orv_child_dir}")
  endforeach()
endmacro()

# A test or benchmark program from the given SOURCES, else every .cpp below
# the current folder; sets <out> to FALSE when there is nothing to build.
function(orv_program_from_sources name out)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;LIBS" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    orv_collect_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT srcs)
    set(${out} FALSE PARENT_SCOPE)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${ORV_SOURCE_ROOT}")
  orv_warnings(${name})
  orv_sanitize(${name} PROGRAM)
  orv_unity(${name})
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(orv_test name)
  orv_program_from_sources(${name} built ${ARGN} LIBS GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT built)
    return()
  endif()
  orv_test_code(${name})
  orv_test_pch()
  target_precompile_headers(${name} REUSE_FROM orv_test_pch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The compiler cache hashes the precompiled header only when the
    # preprocessor names it (see ORV_CCACHE_SLOPPINESS).
    target_compile_options(${name} PRIVATE -fpch-preprocess)
  endif()
  orv_test_suites(${name} TIMEOUT 300
                  ENVIRONMENT "ORV_BUILD_DIR=${CMAKE_BINARY_DIR};ORV_SOURCE_DIR=${ORV_SOURCE_ROOT};ORV_REGISTRY_PATH=${CMAKE_BINARY_DIR}/Testing/registry.db")
endfunction()

# The ctest entries of a GoogleTest program: one a test suite, in entries of
# at most ORV_TEST_CHUNK cases (cmake/OrvTestSuites.cmake), so that ctest -j
# runs suites apart while a process serves many cases. The program is listed
# at test time, not at build time, and again only once it is rebuilt.
# TIMEOUT is the seconds a case may take; the registry stand-in defaults to a
# store in the build tree, never the user's own (tests that look at settings
# give their own store).
set(ORV_TEST_CHUNK 16 CACHE STRING "Most test cases one ctest entry runs in one process")
function(orv_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  set(exe "$<TARGET_FILE:${target}>")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  set(list_file "${dir}/${target}_suites.cmake")
  set(include_file "${dir}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${ORV_SOURCE_ROOT}/cmake/OrvTestSuites.cmake]==])
    set(ORV_TEST_EXE [==[${exe}]==])
    set(ORV_TEST_DIR [==[${dir}]==])
    set(ORV_CTEST_FILE [==[${list_file}]==])
    set(ORV_CHUNK ${ORV_TEST_CHUNK})
    set(ORV_TIMEOUT ${ARG_TIMEOUT})
    set(ORV_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])
    include([==[${ORV_SOURCE_ROOT}/cmake/OrvTestSuites.cmake]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

function(orv_bench name)
  orv_program_from_sources(${name} built ${ARGN} LIBS benchmark::benchmark)
  # A sanitizer build only proves that the benchmarks build and run; their
  # figures come from an optimised build.
  if(built AND (ORV_SANITIZE OR ORV_TSAN))
    orv_test_code(${name})
  endif()
endfunction()

#   orv_fuzz(<name> SOURCES <files...> [DEPS <targets...>] [SECONDS <n>])
#     A fuzz target defining LLVMFuzzerTestOneInput. With ORV_BUILD_FUZZ (clang)
#     it links libFuzzer, and every library of the build is instrumented
#     for it (see orv_sanitize); scripts/fuzz runs them with the seeds of
#     fuzz/corpus/<name>/. Otherwise it links a standalone driver that feeds it
#     deterministic pseudo-random and mutated inputs, registered with ctest so
#     that every sanitizer build runs it for a bounded number of inputs.
function(orv_fuzz name)
  cmake_parse_arguments(ARG "" "SECONDS;RUNS" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE "${ORV_SOURCE_ROOT}")
  orv_warnings(${name})
  if(ORV_BUILD_FUZZ OR ORV_FUZZ_LINK)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    if(ORV_FUZZ_LINK AND ORV_BUILD_TESTS)
      # Built only to run its seeds for a few seconds: test code.
      orv_test_code(${name})
      # libFuzzer on the seeds for a few seconds; what it finds goes to the
      # build tree, the seeds of the source tree are only read.
      set(found "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
      file(MAKE_DIRECTORY "${found}")
      set(seeds "${ORV_SOURCE_ROOT}/fuzz/corpus/${name}")
      if(NOT EXISTS "${seeds}")
        set(seeds)
      endif()
      # A fixed seed, so that CI repeats the same mutations; exploring new
      # inputs is scripts/fuzz's work.
      add_test(NAME fuzz.${name} COMMAND ${name} -seed=1 -max_total_time=${ORV_FUZZ_SECONDS} -timeout=10
               -artifact_prefix=${found}/crash- "${found}" ${seeds})
      set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600)
    endif()
  else()
    # The driver is compiled once for all targets.
    if(NOT TARGET orv_fuzz_main)
      add_library(orv_fuzz_main OBJECT "${ORV_SOURCE_ROOT}/fuzz/StandaloneFuzzMain.cpp")
      orv_warnings(orv_fuzz_main)
      orv_sanitize(orv_fuzz_main)
      orv_test_code(orv_fuzz_main)
    endif()
    target_link_libraries(${name} PRIVATE orv_fuzz_main)
    orv_sanitize(${name})
    orv_test_code(${name})
    if(ORV_BUILD_TESTS)
      # The seeds first, then inputs made from them and at random.
      file(GLOB seeds CONFIGURE_DEPENDS "${ORV_SOURCE_ROOT}/fuzz/corpus/${name}/*")
      add_test(NAME fuzz.${name} COMMAND ${name} -runs=${ARG_RUNS} ${seeds})
      set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600)
    endif()
  endif()
endfunction()
