// The transfer library's process-wide set-up, once per test program, as start-up does it for the
// installer (app/TransferLibrary.h). A test program that makes transfers compiles this file in.
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

class CCurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK); }
    void TearDown() override { curl_global_cleanup(); }
};

[[maybe_unused]] ::testing::Environment* const g_curl =
    ::testing::AddGlobalTestEnvironment(new CCurlEnvironment);

}  // namespace
