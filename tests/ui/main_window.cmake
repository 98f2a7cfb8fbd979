# Tests of the window base, the dialogs, the folder dialog and the main window, on a copy of the
# built skin folder; screenshots go to screenshots/ in this build folder. (Start-up's tests are in
# tests/app.)
set(MAIN_WINDOW_TEST_DEFS
  MOVELO_SKIN_DIR="${CMAKE_BINARY_DIR}/bin/skin_anima"
  MOVELO_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
set(MAIN_WINDOW_TSAN ${PROJECT_SOURCE_DIR}/tests/toolkit/TsanSuppressions.cpp)

movelo_add_test(NAME ui_base_tests SOURCES BaseImpiTest.cpp ${MAIN_WINDOW_TSAN} LIBS ui testsupport testreset)
movelo_add_test(NAME ui_dialogs_tests SOURCES DialogsTest.cpp ${MAIN_WINDOW_TSAN} LIBS ui testsupport testreset)
# Linux only: on Windows the system's folder picker stands in for the own folder dialog, and these
# cases are about POSIX paths, permissions and a root user's capabilities.
if(NOT WIN32)
  movelo_add_test(NAME ui_folder_dialog_tests SOURCES FolderDialogTest.cpp ${MAIN_WINDOW_TSAN} LIBS ui testsupport testreset)
endif()
movelo_add_test(NAME ui_main_window_tests SOURCES MainWindowTest.cpp ${MAIN_WINDOW_TSAN} LIBS ui testsupport testreset)
foreach(t ui_base_tests ui_dialogs_tests ui_main_window_tests)
  target_compile_definitions(${t} PRIVATE ${MAIN_WINDOW_TEST_DEFS})
  add_dependencies(${t} skin)
endforeach()
if(TARGET ui_folder_dialog_tests)
  target_compile_definitions(ui_folder_dialog_tests PRIVATE ${MAIN_WINDOW_TEST_DEFS})
  add_dependencies(ui_folder_dialog_tests skin)
endif()

# The windows as the desktop sees them (titles, owners) and at screen scales 1 and 2.
movelo_add_test(NAME ui_screen_scale_tests SOURCES ScreenScaleTest.cpp ${MAIN_WINDOW_TSAN} LIBS startup ui testsupport testreset)
target_compile_definitions(ui_screen_scale_tests PRIVATE ${MAIN_WINDOW_TEST_DEFS})
add_dependencies(ui_screen_scale_tests skin)
