# zelmora_library(NAME SOURCES... [DEPS ...]): a static library of one subsystem.
# Include root is src/, so headers are included as "engine/scene_object.h".
function(zelmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# zelmora_test_selected(OUT [LABELS...]): whether tests with these labels are
# part of this build (ZELMORA_TEST_LABELS empty: every test is).
function(zelmora_test_selected out)
  set(selected TRUE)
  if(ZELMORA_TEST_LABELS)
    set(selected FALSE)
    foreach(label IN LISTS ARGN)
      if(label IN_LIST ZELMORA_TEST_LABELS)
        set(selected TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${selected} PARENT_SCOPE)
endfunction()

# The environment every test runs in: sanitizer settings for the test and the
# processes it starts.
set(ZELMORA_TEST_ENVIRONMENT "")
if(ZELMORA_TSAN)
  set(ZELMORA_TEST_ENVIRONMENT
      "TSAN_OPTIONS=second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
endif()

# zelmora_test(NAME SOURCES... DEPS ... [LABELS ...] [TIMEOUT s]
#              [FILTER gtest-filter]): a GoogleTest executable registered with
# ctest (each test 300 s at most unless told; with FILTER, only the cases it
# matches, so the rest can be registered apart, e.g. under another label).
# Outside the selected labels it is declared (so its folder can still refer
# to it) but neither built by default nor registered.
function(zelmora_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;FILTER" "SOURCES;DEPS;LABELS" ${ARGN})
  zelmora_test_selected(selected ${ARG_LABELS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(selected)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL OFF)
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
      list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ZELMORA_TEST_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${ZELMORA_TEST_ENVIRONMENT}")
    endif()
    set(filter "")
    if(ARG_FILTER)
      set(filter TEST_FILTER "${ARG_FILTER}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES ${properties})
  endif()
endfunction()

# zelmora_command_test(NAME COMMAND ... [NEEDS targets...] [LABELS ...]
#                      [TIMEOUT s] [ENVIRONMENT vars...]): a test that runs a
# command (a script driving the built programs); NEEDS are built with it.
function(zelmora_command_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;NEEDS;LABELS;ENVIRONMENT" ${ARGN})
  zelmora_test_selected(selected ${ARG_LABELS})
  if(NOT selected)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  if(ARG_NEEDS)
    add_custom_target(${name}_programs ALL)
    set_target_properties(${name}_programs PROPERTIES EXCLUDE_FROM_ALL OFF)
    add_dependencies(${name}_programs ${ARG_NEEDS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  set(environment ${ARG_ENVIRONMENT} ${ZELMORA_TEST_ENVIRONMENT})
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# zelmora_bench(NAME SOURCES... DEPS ...): a Google Benchmark executable.
function(zelmora_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
