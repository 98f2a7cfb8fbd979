# Tests of the download window, its page control, the animated layout and the slide show, and the
# whole program run headless; on copies of the built skin folder. Screenshots go to
# screenshots/download/ in this build folder.
set(DOWNLOAD_WINDOW_TEST_DEFS
  MOVELO_SKIN_DIR="${CMAKE_BINARY_DIR}/bin/skin_anima"
  MOVELO_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/screenshots")
set(DOWNLOAD_WINDOW_TSAN ${PROJECT_SOURCE_DIR}/tests/toolkit/TsanSuppressions.cpp)
set(DOWNLOAD_WINDOW_CURL ${PROJECT_SOURCE_DIR}/tests/flow/CurlEnvironment.cpp)

movelo_add_test(NAME ui_download_page_tests
  SOURCES DownloadPageTest.cpp ProgressTextsTest.cpp AnimLayoutTest.cpp ${DOWNLOAD_WINDOW_TSAN}
  LIBS ui testsupport)
set(DOWNLOAD_WINDOW_TESTS ui_download_page_tests)
# Linux only for now: their setups are padded to sizes of their own and signed as the test runs;
# under Wine a signed setup must be padded and signed at build time, which so far exists only for
# the flow tests' size. The flow tests cover the same engine under Wine, the page tests the page.
if(NOT WIN32)
  movelo_add_test(NAME ui_download_frame_tests
    SOURCES DownloadFrameTest.cpp DownloadWindowFixture.cpp ${DOWNLOAD_WINDOW_CURL} ${DOWNLOAD_WINDOW_TSAN}
    LIBS ui flowdriver faultserver testsupport TIMEOUT 600)
  movelo_add_test(NAME ui_whole_program_tests
    SOURCES WholeProgramTest.cpp DownloadWindowFixture.cpp ${DOWNLOAD_WINDOW_TSAN}
    LIBS startup ui flowdriver testsupport TIMEOUT 600)
  list(APPEND DOWNLOAD_WINDOW_TESTS ui_download_frame_tests ui_whole_program_tests)
endif()
foreach(t ${DOWNLOAD_WINDOW_TESTS})
  target_compile_definitions(${t} PRIVATE ${DOWNLOAD_WINDOW_TEST_DEFS})
  add_dependencies(${t} skin)
endforeach()
