# movelo_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT s])
# Adds one GoogleTest executable and registers each of its cases with CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# The CTest labels of every test program, in this one place (`ctest -L unit`, scripts/dev.sh):
#   unit    quick and self-contained: the developer's loop runs these
#   net     talks to test servers on loopback (nginx, the fault server, the release server)
#   window  opens windows (the headless backend, or Xvfb)
#   slow    the program's cases take about a minute or more together
#   wine    built for Windows, so runs under Wine (every test of the Windows build)
#   fuzz    replays a fuzz harness over its seeds and regression inputs
# Every program of movelo_add_test must be in the table (configuring fails otherwise, so that a slow
# program never lands in the quick loop by default); a test added with add_test and missing from it
# is `unit`. Entries: PROGRAM:LABEL,LABEL.
set(MOVELO_TEST_LABEL_TABLE
  app_skin_source_tests:unit
  demo_tests:unit
  download_merge_tests:net
  download_progress_tests:unit
  download_range_tests:net,slow
  download_update_tests:net,slow
  effects_tests:unit
  flow_tests:net,slow
  i18n_tests:unit
  platform_final_path_tests:unit
  platform_shell_open_tests:unit
  platform_skin_archive_tests:unit
  platform_tests:unit
  runners_platform_tests:net
  runners_tests:unit
  state_tests:unit
  toolkit_tests:unit,window
  toolkit_xvfb_tests:window
  ui_base_tests:window
  ui_dialogs_tests:window
  ui_download_frame_tests:window,net,slow
  ui_download_page_tests:window
  ui_folder_dialog_tests:window
  ui_main_window_tests:window
  ui_screen_scale_tests:window
  app_switches_tests:unit
  app_every_user_tests:window,net,slow
  app_layout_folder_tests:unit
  app_setup_exe_tests:unit
  app_startup_tests:window
  app_whole_program_tests:window,net,slow
  download_ca_bundle_tests:unit
  platform_hardening_tests:unit
  platform_views_sessions_tests:unit
  toolkit_win32_tests:window
  # Tests added with add_test, by test name.
  layer_check_includes:unit
  layer_check_links:unit
  # The fuzz replays (tests/fuzz), by program.
  fuzz_layout:unit,fuzz,window)
set(MOVELO_TEST_LABEL_DEFAULT unit)
set(MOVELO_FUZZ_LABEL_DEFAULT unit,fuzz)

# movelo_test_labels(PROGRAM OUT_VAR): the labels of PROGRAM's tests, from the table above.
function(movelo_test_labels program out_var)
  if(program MATCHES "^fuzz_")
    set(labels ${MOVELO_FUZZ_LABEL_DEFAULT})
  else()
    set(labels ${MOVELO_TEST_LABEL_DEFAULT})
  endif()
  set(found FALSE)
  foreach(entry ${MOVELO_TEST_LABEL_TABLE})
    if(entry MATCHES "^${program}:(.*)$")
      set(labels ${CMAKE_MATCH_1})
      set(found TRUE)
    endif()
  endforeach()
  set(${out_var}_FOUND ${found} PARENT_SCOPE)
  string(REPLACE "," ";" labels "${labels}")
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels wine)
  endif()
  set(${out_var} ${labels} PARENT_SCOPE)
endfunction()

# movelo_label_test(TEST [PROGRAM]): labels a test added with add_test, in its own directory, from
# the table (by PROGRAM when given, else by the test's name); movelo_label_plain_tests then leaves
# that directory alone.
function(movelo_label_test test)
  set(program ${test})
  if(ARGC GREATER 1)
    set(program ${ARGV1})
  endif()
  movelo_test_labels(${program} labels)
  set_property(TEST ${test} APPEND PROPERTY LABELS ${labels})
  set_property(DIRECTORY PROPERTY MOVELO_TESTS_LABELLED TRUE)
endfunction()

function(movelo_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(MOVELO_ASAN)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/LsanSuppressions.cpp)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  movelo_test_labels(${T_NAME} labels)
  if(NOT labels_FOUND)
    message(FATAL_ERROR "${T_NAME} has no labels: add it to MOVELO_TEST_LABEL_TABLE in cmake/MoveloTest.cmake")
  endif()
  list(APPEND labels ${T_LABELS})
  list(REMOVE_DUPLICATES labels)
  set(props TIMEOUT ${T_TIMEOUT})
  # A cross build lists its cases when the tests run (under the emulator), not when it builds.
  if(CMAKE_CROSSCOMPILING)
    set(discovery DISCOVERY_MODE PRE_TEST)
  else()
    set(discovery "")
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60
    ${discovery})
  # The labels go on once CTest has read the discovered cases (a list of labels cannot pass
  # through gtest_discover_tests's PROPERTIES: its second label would be read as a property name).
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
  file(CONFIGURE OUTPUT ${label_file} @ONLY CONTENT "if(DEFINED @T_NAME@_TESTS)
  set_tests_properties(\${@T_NAME@_TESTS} PROPERTIES LABELS \"@labels@\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# movelo_label_plain_tests(DIR): labels the tests that folders below DIR add with add_test (they
# have no movelo_add_test to label them). Call it once, after the test folders are read. CMake
# labels such a test only from its own folder, so each folder takes the labels of its tests from
# the table as folder labels; the Windows build labels every test `wine` at the top.
function(movelo_label_plain_tests dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(labelled DIRECTORY ${dir} PROPERTY MOVELO_TESTS_LABELLED)
  if(tests AND NOT CMAKE_CROSSCOMPILING AND NOT labelled)
    set(dir_labels)
    foreach(test ${tests})
      movelo_test_labels(${test} labels)
      list(APPEND dir_labels ${labels})
    endforeach()
    list(REMOVE_DUPLICATES dir_labels)
    set_property(DIRECTORY ${dir} PROPERTY LABELS ${dir_labels})
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    movelo_label_plain_tests(${sub})
  endforeach()
endfunction()
