// Which policy the runners give the signature check: the built-in publisher pins apply to the
// system's roots, each setup its own (the product's vendor, Microsoft for the framework); an
// administrator's own root set names whom to trust by itself; an elevated process takes the
// machine's stores.
#include <gtest/gtest.h>

#include "platform/SignaturePolicy.h"
#include "runners/OLInteract.h"
#include "state/InstallPublic.h"

TEST(SetupSignaturePolicy, EachSetupHasItsOwnPinsUnderTheSystemRoots) {
    CInstallPublic* state = CInstallPublic::Instance();
    const std::wstring before = state->GetSigningRoots();
    state->SetSigningRoots(L"");
    const platform::SignaturePolicy product = SetupSignaturePolicy(false);
    const platform::SignaturePolicy framework = SetupSignaturePolicy(true);
    ASSERT_FALSE(product.pins.empty());
    ASSERT_FALSE(framework.pins.empty());
    const auto matches = [](const platform::SignaturePolicy& policy, const char* subject,
                            const char* issuer) {
        return platform::MatchesPublisherPins(policy.pins, "", subject, issuer);
    };
    EXPECT_TRUE(matches(framework, "Microsoft Corporation", "Microsoft Code Signing PCA 2011"));
    EXPECT_FALSE(matches(product, "Microsoft Corporation", "Microsoft Code Signing PCA 2011"))
        << "Microsoft's signature does not make a product setup";
    EXPECT_FALSE(matches(framework, "Microsoft Corporation", "Some Other CA"));
    EXPECT_EQ(product.revocationOffline, platform::RevocationOffline::Allow);
    EXPECT_TRUE(product.checkRevocation);
    EXPECT_EQ(product.useMachineStores, platform::ShouldUseMachineStores());
#ifdef _WIN32
    // Wine runs every program elevated.
    EXPECT_TRUE(product.useMachineStores);
#else
    EXPECT_FALSE(product.useMachineStores);
#endif

    state->SetSigningRoots(L"/etc/vantorel-movelo/roots.pem");
    EXPECT_TRUE(SetupSignaturePolicy(false).pins.empty());
    EXPECT_EQ(SetupSignaturePolicy(true).roots, L"/etc/vantorel-movelo/roots.pem");
    state->SetSigningRoots(before);
}
