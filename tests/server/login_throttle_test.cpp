#include "server/credentials/login_throttle.h"

#include <gtest/gtest.h>

namespace kelvaro::server {
namespace {

using Outcome = LoginThrottle::Outcome;

constexpr double T0 = 1'800'000'000.0;
constexpr const char* BUSY = "Server busy, try again in a few seconds";

// One whole attempt: let through, then ended with `outcome`. The refusal when refused.
std::optional<std::string> attempt(LoginThrottle& throttle, const std::string& name,
                                   const std::string& address, Outcome outcome, double now) {
    auto refusal = throttle.begin_login(name, address, now);
    if (!refusal) {
        throttle.end_login(name, address, outcome, now);
    }
    return refusal;
}

TEST(LoginThrottle, FailuresLockTheAccountInAnyLetterCaseUntilTheOldestLeavesTheWindow) {
    LoginThrottle throttle(LoginLimits{});
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(attempt(throttle, "Carol", "127.0.0." + std::to_string(i), Outcome::Wrong,
                             T0 + i * 60));
    }
    struct Case {
        double at;  // seconds after the first failure
        std::optional<std::string> refusal;
    };
    const std::string locked = "Too many failed logins for this account; try again in ";
    for (const auto& c : {Case{240, locked + "6 minutes"}, Case{300, locked + "5 minutes"},
                          Case{599, locked + "1 minute"}, Case{599.9, locked + "1 minute"},
                          Case{600, std::nullopt}}) {
        // Right or wrong does not matter while locked: nothing is checked.
        EXPECT_EQ(throttle.begin_login("CAROL", "127.9.9.9", T0 + c.at), c.refusal) << c.at;
    }
    throttle.end_login("CAROL", "127.9.9.9", Outcome::Unchecked, T0 + 600);
    // The failure at +60 s is still in the window: one more makes five again.
    ASSERT_FALSE(attempt(throttle, "carol", "127.9.9.9", Outcome::Wrong, T0 + 601));
    EXPECT_EQ(throttle.begin_login("carol", "127.9.9.9", T0 + 602), locked + "1 minute");
    // Other accounts are not touched.
    EXPECT_FALSE(throttle.begin_login("dora", "127.9.9.9", T0 + 602));
}

TEST(LoginThrottle, ASuccessClearsTheAccountButNotTheAddress) {
    LoginThrottle throttle(LoginLimits{});
    // Four failures and a success, twice: the account could go on, the address has eight.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) {
            ASSERT_FALSE(attempt(throttle, "erin", "127.0.0.1", Outcome::Wrong, T0));
        }
        ASSERT_FALSE(attempt(throttle, "erin", "127.0.0.1", Outcome::Right, T0));
    }
    // Two more failures from the address (for any names) lock it.
    ASSERT_FALSE(attempt(throttle, "frank", "127.0.0.1", Outcome::Wrong, T0));
    ASSERT_FALSE(attempt(throttle, "nobody", "127.0.0.1", Outcome::Wrong, T0));
    EXPECT_EQ(throttle.begin_login("erin", "127.0.0.1", T0 + 1),
              "Too many failed logins from this address; try again in 10 minutes");
    EXPECT_FALSE(attempt(throttle, "erin", "127.0.0.2", Outcome::Right, T0 + 1));
    EXPECT_TRUE(throttle.address_has_failures("127.0.0.1", T0 + 599));
    EXPECT_FALSE(throttle.address_has_failures("127.0.0.2", T0 + 1));  // successes only
    EXPECT_FALSE(throttle.address_has_failures("127.0.0.1", T0 + 600));
    EXPECT_FALSE(throttle.begin_login("erin", "127.0.0.1", T0 + 600));
}

TEST(LoginThrottle, AttemptsUnderWayHoldTheirPlace) {
    LoginThrottle throttle(LoginLimits{});
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(throttle.begin_login("gina", "127.0.0." + std::to_string(i), T0));
    }
    // Five checks of one account under way: a sixth could overshoot the limit.
    EXPECT_EQ(throttle.begin_login("gina", "127.0.1.1", T0), BUSY);
    // One given back unchecked (its connection closed) frees a place; one that failed counts.
    throttle.end_login("gina", "127.0.0.0", Outcome::Unchecked, T0);
    EXPECT_FALSE(throttle.begin_login("gina", "127.0.1.1", T0));
    for (int i = 1; i < 5; ++i) {
        throttle.end_login("gina", "127.0.0." + std::to_string(i), Outcome::Wrong, T0);
    }
    throttle.end_login("gina", "127.0.1.1", Outcome::Wrong, T0);
    EXPECT_EQ(throttle.begin_login("gina", "127.0.1.1", T0),
              "Too many failed logins for this account; try again in 10 minutes");
}

TEST(LoginThrottle, SignUpsPerAddressWithinTheWindow) {
    LoginThrottle throttle(LoginLimits{});
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(throttle.begin_signup("127.0.0.1", T0 + i));
        throttle.end_signup("127.0.0.1", true, T0 + i);
    }
    // One that never got to hashing is given back.
    ASSERT_FALSE(throttle.begin_signup("127.0.0.2", T0));
    throttle.end_signup("127.0.0.2", false, T0);
    EXPECT_EQ(throttle.begin_signup("127.0.0.1", T0 + 10),
              "Too many new accounts from this address; try again in 60 minutes");
    EXPECT_EQ(throttle.begin_signup("127.0.0.1", T0 + 1800),
              "Too many new accounts from this address; try again in 30 minutes");
    EXPECT_FALSE(throttle.begin_signup("127.0.0.2", T0 + 10));
    EXPECT_FALSE(throttle.begin_signup("127.0.0.1", T0 + 3600));
}

TEST(LoginThrottle, RemembersABoundedNumberOfKeysForgettingTheStalestFirst) {
    LoginLimits limits;
    limits.failures_per_account = 1;
    limits.failures_per_address = 1000;
    LoginThrottle throttle(limits, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(attempt(throttle, std::string(1, static_cast<char>('a' + i)), "127.0.0.1",
                             Outcome::Wrong, T0 + i));
    }
    EXPECT_TRUE(throttle.begin_login("a", "127.0.0.1", T0 + 3));
    // A fourth account makes room by forgetting "a", whose failure is the oldest.
    ASSERT_FALSE(attempt(throttle, "d", "127.0.0.1", Outcome::Wrong, T0 + 4));
    EXPECT_FALSE(attempt(throttle, "a", "127.0.0.1", Outcome::Unchecked, T0 + 5));
    EXPECT_TRUE(throttle.begin_login("c", "127.0.0.1", T0 + 5));
}

}  // namespace
}  // namespace kelvaro::server
