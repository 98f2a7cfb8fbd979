#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// The transfer library is started once per test program, as the installer does at start-up.
class CCurlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { curl_global_init(CURL_GLOBAL_ALL); }
    void TearDown() override { curl_global_cleanup(); }
};

[[maybe_unused]] ::testing::Environment* const g_curl = ::testing::AddGlobalTestEnvironment(new CCurlEnvironment);

}  // namespace
