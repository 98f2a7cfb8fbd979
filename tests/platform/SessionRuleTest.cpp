// Which processes the installer may end: only those of its own session. Wine has one session, so
// the decision itself is tested here.
#include <gtest/gtest.h>

#include "platform/SessionRule.h"

using platform::IsOwnSession;

TEST(SessionRule, OnlyAProcessKnownToBeInOurOwnSession) {
    struct Case {
        const char* label;
        std::optional<uint32_t> own, theirs;
        bool ours;
    };
    const Case cases[] = {
        {"the same desktop session", 1u, 1u, true},
        {"another user's session (fast user switching)", 1u, 2u, false},
        {"a service in session 0", 1u, 0u, false},
        {"both in session 0 (run as a service)", 0u, 0u, true},
        {"their session cannot be read (protected, or gone)", 1u, std::nullopt, false},
        {"ours cannot be read", std::nullopt, 1u, false},
        {"neither can be read", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOwnSession(c.own, c.theirs), c.ours) << c.label;
}
