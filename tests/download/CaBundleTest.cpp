// The administrator's CA bundle, read by us and handed to libcurl as bytes: the certificate blocks
// taken out of what the file holds; a bundle in a folder named in other scripts trusted for a real
// HTTPS transfer to nginx on loopback (with Schannel under Wine: the test CA publishes no
// revocation data, which best effort lets pass); a bundle of another CA refused; a bundle that
// cannot be read stops the transfer before it starts.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "HttpsFixture.h"
#include "download/CaBundle.h"
#include "support/ScratchDir.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string kBegin = "-----BEGIN CERTIFICATE-----";
const std::string kEnd = "-----END CERTIFICATE-----";

std::string Block(const std::string& body) {
    return kBegin + "\n" + body + "\n" + kEnd + "\n";
}

// A folder name in four scripts, one character beyond U+FFFF among them.
const std::string kOtherScripts = "J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";

}  // namespace

TEST(CaBundle, OnlyWellFormedCertificateBlocksAreKept) {
    const std::string a = "QUJD";          // "ABC"
    const std::string b = "QUJDRA==";      // "ABCD"
    const std::string longBody(100, 'A');  // rewrapped at 64
    struct Case {
        const char* what;
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {"one block", Block(a), Block(a)},
        {"CRLF line ends and indentation", kBegin + "\r\n  QU\r\n JD\r\n" + kEnd + "\r\n", Block(a)},
        {"two blocks with comments around", "# roots\n" + Block(a) + "subject=x\n" + Block(b) + "end\n",
         Block(a) + Block(b)},
        {"a private key is dropped",
         "-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----\n" + Block(b), Block(b)},
        {"a foreign character drops its block", Block("QU*D") + Block(b), Block(b)},
        {"padding inside drops its block", Block("QU==QUJD") + Block(a), Block(a)},
        {"a length that is no base64", Block("QUJDR") + Block(a), Block(a)},
        {"an empty block", Block("") + Block(a), Block(a)},
        {"a block without its end", kBegin + "\nQUJD\n" + Block(b), Block(b)},
        {"the last block without its end", Block(a) + kBegin + "\nQUJD\n", Block(a)},
        {"no block at all", "just text\n", ""},
        {"nothing", "", ""},
        {"long lines rewrapped", Block(longBody),
         kBegin + "\n" + longBody.substr(0, 64) + "\n" + longBody.substr(64) + "\n" + kEnd + "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(download::CertificateBlocks(c.text), c.kept) << c.what;
}

TEST(CaBundle, RevocationIsBestEffortWithAndWithoutAPrivateBundle) {
    for (const bool privateBundle : {false, true}) {
        const long options = download::RevocationOptions(privateBundle);
        EXPECT_EQ(options & CURLSSLOPT_REVOKE_BEST_EFFORT, CURLSSLOPT_REVOKE_BEST_EFFORT) << privateBundle;
        // Never switched off: a certificate its CA reports revoked still fails.
        EXPECT_EQ(options & CURLSSLOPT_NO_REVOKE, 0) << privateBundle;
        EXPECT_NE(download::DescribeRevocation(privateBundle).find("revoked certificate fails"),
                  std::string::npos);
    }
}

TEST(CaBundle, ReadFromAFolderInOtherScriptsAndRefusedWhenUnusable) {
    testsupport::ScratchDir dir;
    const fs::path folder = dir.Path() / platform::Utf8ToPath(kOtherScripts);
    testsupport::WriteFile(folder / "roots.pem", "# ours\n" + Block("QUJD"));
    testsupport::WriteFile(folder / "keys.pem",
                           "-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----\n");
    testsupport::WriteFile(folder / "huge.pem", Block(std::string(download::kMaxCaBundleBytes, 'A')));
    std::string pem;
    ASSERT_TRUE(download::ReadCaBundle(platform::FromPath(folder / "roots.pem"), pem));
    EXPECT_EQ(pem, Block("QUJD"));
    for (const char* name : {"keys.pem", "huge.pem", "missing.pem"}) {
        EXPECT_FALSE(download::ReadCaBundle(platform::FromPath(folder / name), pem)) << name;
        EXPECT_EQ(pem, "") << name;
    }
}

namespace {

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

class CaBundleTransfer : public HttpsFixture {
protected:
    // The transfer's result with only the trust settings applied; kNotStarted when they were refused.
    static constexpr int kNotStarted = -1;
    int Fetch(const std::wstring& bundle, std::string& body) {
        CURL* handle = curl_easy_init();
        if (handle == nullptr) return kNotStarted;
        int result = kNotStarted;
        if (download::ApplyTrust(handle, bundle)) {
            const std::string url = m_nginx->Url("file.bin");
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
            curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
            result = curl_easy_perform(handle);
        }
        curl_easy_cleanup(handle);
        return result;
    }
};

}  // namespace

TEST_F(CaBundleTransfer, TheBundleIsTrustedFromAnyFolderAndNothingElse) {
    StartNginx();
    testsupport::WriteFile(m_nginx->Root() / "file.bin", "payload");
    const fs::path folder = m_scratch.Dir().Path() / platform::Utf8ToPath(kOtherScripts);
    testsupport::CTestCertificates other(m_scratch.Dir() / "other-ca");
    ASSERT_TRUE(other.Ok());
    testsupport::WriteFile(folder / "ours.pem",
                           "# the administrator's roots\n" + testsupport::ReadFile(m_certs->CaFile()));
    testsupport::WriteFile(folder / "theirs.pem", testsupport::ReadFile(other.CaFile()));
    testsupport::WriteFile(folder / "empty.pem", "no certificates here\n");

    std::string body;
    EXPECT_EQ(Fetch(platform::FromPath(folder / "ours.pem"), body), CURLE_OK);
    EXPECT_EQ(body, "payload");
    struct Case {
        const char* what;
        fs::path bundle;
        bool started;
    };
    const Case refused[] = {
        {"another CA's bundle", folder / "theirs.pem", true},
        {"a bundle without certificates", folder / "empty.pem", false},
        {"a missing bundle", folder / "missing.pem", false},
    };
#ifdef _WIN32
    // Wine's chain engine does not confine Schannel's check to the bundle's roots: there a server
    // of another CA is accepted, so that case is shown on Linux only.
    const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    const bool wine = false;
#endif
    for (const Case& c : refused) {
        body.clear();
        const int result = Fetch(platform::FromPath(c.bundle), body);
        if (c.started && wine) {
            std::printf("skipped under Wine: %s\n", c.what);
            continue;
        }
        if (c.started) {
            EXPECT_NE(result, CURLE_OK) << c.what;
            EXPECT_NE(result, kNotStarted) << c.what;
        } else {
            EXPECT_EQ(result, kNotStarted) << c.what;
        }
        EXPECT_EQ(body, "") << c.what;
    }
}
