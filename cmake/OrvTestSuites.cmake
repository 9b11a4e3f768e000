# Run by ctest (see orv_test_suites in OrvTargets.cmake) when the test program
# is newer than its list: writes ORV_CTEST_FILE, one ctest entry per test
# suite of the program (a suite of more than ORV_CHUNK tests in entries of at
# most that many), each running its tests in one process.
#
# A process per test case spent most of the suites' time starting and leaving
# the sanitizers (mapping the program, the leak scan at exit); a suite's
# cases were written to follow each other in one process, as they do when the
# program runs alone, and those that need a fresh process fork one.
#
# Inputs: ORV_TEST_EXE, ORV_TEST_DIR (working folder), ORV_CTEST_FILE,
# ORV_CHUNK, ORV_TIMEOUT (seconds a test case may take), ORV_ENVIRONMENT.

execute_process(COMMAND "${ORV_TEST_EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${ORV_TEST_DIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_error
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # The listing again as the entry: it fails and shows why, where a failed
  # include would stop the whole ctest run.
  get_filename_component(program "${ORV_TEST_EXE}" NAME)
  file(WRITE "${ORV_CTEST_FILE}"
       "add_test([==[${program}_NOT_LISTED]==] [==[${ORV_TEST_EXE}]==] --gtest_list_tests)\n")
  return()
endif()

# "Suite." lines (a typed suite adds "  # TypeParam = ..."), then "  Case"
# lines (a value-parameterised case adds "  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite})
  elseif(line MATCHES "^  ([^ #]+)" AND DEFINED suite)
    list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(out "")
foreach(suite IN LISTS suites)
  set(filter "")
  set(size 0)
  set(part 0)
  list(LENGTH cases_${suite} count)
  foreach(case IN LISTS cases_${suite})
    string(APPEND filter ":${suite}.${case}")
    math(EXPR size "${size} + 1")
    math(EXPR left "${count} - ${part} * ${ORV_CHUNK} - ${size}")
    if(size EQUAL ORV_CHUNK OR left EQUAL 0)
      math(EXPR part "${part} + 1")
      if(count LESS_EQUAL ORV_CHUNK)
        set(entry "${suite}")
        set(filter ":${suite}.*")
      else()
        set(entry "${suite}:${part}")
      endif()
      string(SUBSTRING "${filter}" 1 -1 filter)
      math(EXPR timeout "${ORV_TIMEOUT} * ${size}")
      string(APPEND out "add_test([==[${entry}]==] [==[${ORV_TEST_EXE}]==] [==[--gtest_filter=${filter}]==])\n"
                        "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${ORV_TEST_DIR}]==] "
                        "TIMEOUT ${timeout} ENVIRONMENT [==[${ORV_ENVIRONMENT}]==]")
      if(suite MATCHES "(^|/)DISABLED_")
        string(APPEND out " DISABLED TRUE")
      endif()
      string(APPEND out ")\n")
      set(filter "")
      set(size 0)
    endif()
  endforeach()
endforeach()
file(WRITE "${ORV_CTEST_FILE}" "${out}")
