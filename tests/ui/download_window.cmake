# Tests of the download window, its page control, the animated layout and the slide show, on
# copies of the built skin folder. Screenshots go to screenshots/download/ in this build folder.
# (The whole program's tests, which share the window's fixture, are in tests/app.)
set(DOWNLOAD_WINDOW_TEST_DEFS
  MOVELO_SKIN_DIR="${CMAKE_BINARY_DIR}/bin/skin_anima"
  MOVELO_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
set(DOWNLOAD_WINDOW_TSAN ${PROJECT_SOURCE_DIR}/tests/toolkit/TsanSuppressions.cpp)

movelo_add_test(NAME ui_download_page_tests
  SOURCES DownloadPageTest.cpp ProgressTextsTest.cpp SignatureFailureTextTest.cpp AnimLayoutTest.cpp ${DOWNLOAD_WINDOW_TSAN}
  LIBS ui testsupport)
target_compile_definitions(ui_download_page_tests PRIVATE
  MOVELO_CATALOGUE_SOURCES="${PROJECT_SOURCE_DIR}/skin_anima/lang-src")
movelo_add_test(NAME ui_download_frame_tests
  SOURCES DownloadFrameTest.cpp DownloadWindowFixture.cpp ${DOWNLOAD_WINDOW_TSAN}
  LIBS ui flowdriver faultserver testsupport testcurl TIMEOUT 600)
set(DOWNLOAD_WINDOW_TESTS ui_download_page_tests ui_download_frame_tests)
foreach(t ${DOWNLOAD_WINDOW_TESTS})
  target_compile_definitions(${t} PRIVATE ${DOWNLOAD_WINDOW_TEST_DEFS})
  add_dependencies(${t} skin)
endforeach()
