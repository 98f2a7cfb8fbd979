// A refused signature on the installation-failed page: the file, and the rule that refused it,
// in the user's language.
#include <gtest/gtest.h>

#include <string>

#include "i18n/LanguageManager.h"
#include "platform/SignatureCheck.h"
#include "platform/TextConv.h"
#include "ui/FailureText.h"

namespace {

// Loads the named language's catalogue from the lang folder under the skin directory into the
// process-wide CLanguageManager instance, so the choice holds for every later FailureText call
// until the next UseLanguage.
void UseLanguage(const std::string& code) {
    CLanguageManager::Instance()->UseCatalogue(code,
                                               platform::Utf8ToWide(std::string(MOVELO_SKIN_DIR) + "/lang"));
}

// A failure of class Untrusted for a fixed file name, carrying the refused rule as its
// TrustResultKey string rather than as the enum.
FailureReason Refused(platform::TrustResult rule) {
    FailureReason failure;
    failure.kind = FailureClass::Untrusted;
    failure.file = "MoveloSetup.exe";
    failure.rule = platform::TrustResultKey(rule);
    return failure;
}

}  // namespace

// Every case expects the same general sentence first; only the rule's own sentence after it
// differs, and NoTrustedRoots gets none.
TEST(SignatureFailureText, TheRuleThatRefusedTheFileIsSaidInWords) {
    UseLanguage("en");
    const struct {
        platform::TrustResult rule;
        const wchar_t* text;
    } cases[] = {
        {platform::TrustResult::NotSigned,
         L"MoveloSetup.exe is not signed by a trusted publisher. "
         L"It carries no signature."},
        {platform::TrustResult::UntrustedSigner,
         L"MoveloSetup.exe is not signed by a trusted publisher. "
         L"Its signature does not lead to a trusted root certificate."},
        {platform::TrustResult::WrongPublisher,
         L"MoveloSetup.exe is not signed by a trusted publisher. "
         L"It is signed by another publisher than expected."},
        {platform::TrustResult::Revoked,
         L"MoveloSetup.exe is not signed by a trusted publisher. "
         L"Its signing certificate has been revoked."},
        {platform::TrustResult::Expired,
         L"MoveloSetup.exe is not signed by a trusted publisher. "
         L"Its signing certificate has expired, and it has no valid time stamp."},
        {platform::TrustResult::WeakDigest,
         L"MoveloSetup.exe is not signed by a trusted publisher. "
         L"Its signature uses a digest weaker than SHA-256."},
        // A rule without words of its own keeps the general sentence.
        {platform::TrustResult::NoTrustedRoots, L"MoveloSetup.exe is not signed by a trusted publisher."},
    };
    // The rule's key is streamed into the failure message so that a mismatch names the case that
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(FailureText(Refused(c.rule), L""), c.text) << TrustResultKey(c.rule);

    UseLanguage("de");
    EXPECT_EQ(FailureText(Refused(platform::TrustResult::Revoked), L""),
              L"MoveloSetup.exe ist nicht von einem vertrauenswürdigen Herausgeber signiert. "
              L"Ihr Signaturzertifikat wurde widerrufen.");
    UseLanguage("ja");
    const std::wstring japanese = FailureText(Refused(platform::TrustResult::WrongPublisher), L"");
    // The Japanese text is checked only for the rule's sentence somewhere in it, not for the whole
    // string.
    EXPECT_NE(japanese.find(L"想定とは別の発行元によって署名されています。"), std::wstring::npos);
    // Back in English, DescribeFailure gives the one-line form with the class, the file and the
    // rule's key, here revoked.
    UseLanguage("en");
    EXPECT_EQ(DescribeFailure(Refused(platform::TrustResult::Revoked)),
              "untrusted file=MoveloSetup.exe rule=revoked");
}
