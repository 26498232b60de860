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
    const auto admission = throttle.begin_login(name, address, now);
    if (!admission.refusal) {
        throttle.end_login(name, address, admission.trusted, outcome, now);
    }
    return admission.refusal;
}

// Whether an attempt would be let through now; one that is is given back unchecked.
std::optional<std::string> refusal_of(LoginThrottle& throttle, const std::string& name,
                                      const std::string& address, double now) {
    return attempt(throttle, name, address, Outcome::Unchecked, now);
}

TEST(LoginThrottle, FailuresLockOneAddressOutOfTheAccountInAnyLetterCaseUntilTheOldestLeaves) {
    LoginThrottle throttle(LoginLimits{});
    ASSERT_FALSE(attempt(throttle, "carol", "127.0.0.9", Outcome::Right, T0));
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(
            attempt(throttle, i % 2 ? "Carol" : "CAROL", "127.0.0.1", Outcome::Wrong, T0 + i * 60));
    }
    struct Case {
        double at;  // seconds after the first failure
        std::optional<std::string> refusal;
    };
    const std::string locked =
        "Too many failed logins for this account from this address; try again in ";
    for (const auto& c : {Case{240, locked + "6 minutes"}, Case{300, locked + "5 minutes"},
                          Case{599, locked + "1 minute"}, Case{599.9, locked + "1 minute"},
                          Case{600, std::nullopt}}) {
        // Right or wrong does not matter while locked: nothing is checked.
        EXPECT_EQ(refusal_of(throttle, "carol", "127.0.0.1", T0 + c.at), c.refusal) << c.at;
    }
    // The failure at +60 s is still in the window: one more makes five again.
    ASSERT_FALSE(attempt(throttle, "carol", "127.0.0.1", Outcome::Wrong, T0 + 601));
    EXPECT_EQ(refusal_of(throttle, "carol", "127.0.0.1", T0 + 602), locked + "1 minute");
    // Other accounts from that address are not touched, nor the account from an address it
    // logged in from.
    EXPECT_FALSE(refusal_of(throttle, "dora", "127.0.0.1", T0 + 602));
    EXPECT_FALSE(refusal_of(throttle, "carol", "127.0.0.9", T0 + 602));
}

TEST(LoginThrottle, FailuresFromManyAddressesSlowNewAddressesButNeverLockTheAccount) {
    LoginThrottle throttle(LoginLimits{});
    ASSERT_FALSE(attempt(throttle, "hana", "127.0.5.5", Outcome::Right, T0 - 3600));
    // Five failures, each from an address of its own, cost nothing yet.
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(
            attempt(throttle, "hana", "127.0.1." + std::to_string(i), Outcome::Wrong, T0 + i));
    }
    const std::string slowed = "Too many failed logins for this account; try again in ";
    // From then on a new address waits after the latest failure: 15 s, then twice as long
    // for every failure more, up to 5 minutes.
    struct Step {
        double at;                           // seconds after T0
        std::optional<std::string> refusal;  // for a new address at that moment
        bool fails = true;                   // an attempt let through is a wrong password
    };
    const Step steps[] = {
        {5, slowed + "14 seconds"},  {18.5, slowed + "1 second"}, {19, std::nullopt},
        {20, slowed + "29 seconds"}, {49, std::nullopt},          {50, slowed + "59 seconds"},
        {109, std::nullopt},         {110, slowed + "2 minutes"}, {229, std::nullopt},
        {230, slowed + "4 minutes"}, {469, std::nullopt},         {470, slowed + "5 minutes"},
        {769, std::nullopt},         {770, slowed + "5 minutes"},
    };
    int fresh = 0;
    for (const auto& step : steps) {
        const std::string address = "127.0.2." + std::to_string(fresh++);
        const auto result = attempt(throttle, "HANA", address, Outcome::Wrong, T0 + step.at);
        EXPECT_EQ(result, step.refusal) << step.at;
    }
    // Meanwhile the address that logged in lately goes through at once, right or wrong, and
    // its own failures do not add to the slow-down.
    EXPECT_FALSE(attempt(throttle, "hana", "127.0.5.5", Outcome::Wrong, T0 + 770));
    EXPECT_FALSE(attempt(throttle, "hana", "127.0.5.5", Outcome::Right, T0 + 770));
    EXPECT_EQ(refusal_of(throttle, "hana", "127.0.3.1", T0 + 770), slowed + "5 minutes");
    // The right password from a new address, once its turn comes, logs in and trusts it;
    // the others' count stays.
    EXPECT_FALSE(attempt(throttle, "hana", "127.0.3.1", Outcome::Right, T0 + 1069));
    EXPECT_FALSE(refusal_of(throttle, "hana", "127.0.3.1", T0 + 1070));
    EXPECT_FALSE(attempt(throttle, "hana", "127.0.3.2", Outcome::Wrong, T0 + 1070));
    EXPECT_EQ(refusal_of(throttle, "hana", "127.0.3.3", T0 + 1071), slowed + "5 minutes");
    // Other accounts are not slowed.
    EXPECT_FALSE(refusal_of(throttle, "ivy", "127.0.3.2", T0 + 1070));
}

TEST(LoginThrottle, TrustLastsThirtyDaysFromTheLatestSuccess) {
    LoginThrottle throttle(LoginLimits{});
    ASSERT_FALSE(attempt(throttle, "jade", "127.0.0.1", Outcome::Right, T0));
    const double days = 24 * 3600;
    ASSERT_FALSE(attempt(throttle, "jade", "127.0.0.1", Outcome::Right, T0 + 20 * days));
    const double expiry = T0 + 50 * days;
    for (int i = 0; i < 5; ++i) {
        ASSERT_FALSE(
            attempt(throttle, "jade", "127.0.1." + std::to_string(i), Outcome::Wrong, expiry - 10));
    }
    EXPECT_FALSE(refusal_of(throttle, "jade", "127.0.0.1", expiry - 5)) << "just under 30 days";
    EXPECT_EQ(refusal_of(throttle, "jade", "127.0.0.1", expiry + 1),
              "Too many failed logins for this account; try again in 4 seconds");
}

TEST(LoginThrottle, ASuccessClearsItsAddressForTheAccountButNotTheAddressItself) {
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
    EXPECT_EQ(throttle.begin_login("erin", "127.0.0.1", T0 + 1).refusal,
              "Too many failed logins from this address; try again in 10 minutes");
    EXPECT_FALSE(attempt(throttle, "erin", "127.0.0.2", Outcome::Right, T0 + 1));
    EXPECT_TRUE(throttle.address_has_failures("127.0.0.1", T0 + 599));
    EXPECT_FALSE(throttle.address_has_failures("127.0.0.2", T0 + 1));  // successes only
    EXPECT_FALSE(throttle.address_has_failures("127.0.0.1", T0 + 600));
    EXPECT_FALSE(refusal_of(throttle, "erin", "127.0.0.1", T0 + 600));
}

TEST(LoginThrottle, AttemptsUnderWayHoldTheirPlace) {
    struct Case {
        const char* what;
        std::vector<std::string> addresses;  // where the five attempts under way come from
        std::string sixth;                   // and the sixth
        std::string locked;                  // the refusal once all of them failed
    };
    const std::string from_one = "127.0.0.1";
    const Case cases[] = {
        {"one address",
         {from_one, from_one, from_one, from_one, from_one},
         from_one,
         "Too many failed logins for this account from this address; try again in 10 minutes"},
        // Beyond the free failures only one slowed attempt runs at a time.
        {"five addresses",
         {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"},
         "127.0.1.1",
         "Too many failed logins for this account; try again in 15 seconds"},
    };
    for (const auto& c : cases) {
        LoginThrottle throttle(LoginLimits{});
        for (const auto& address : c.addresses) {
            ASSERT_FALSE(throttle.begin_login("gina", address, T0).refusal) << c.what;
        }
        // Five checks under way: a sixth could overshoot the limit.
        EXPECT_EQ(throttle.begin_login("gina", c.sixth, T0).refusal, BUSY) << c.what;
        // One given back unchecked (its connection closed) frees a place; one that failed
        // counts.
        throttle.end_login("gina", c.addresses[0], false, Outcome::Unchecked, T0);
        ASSERT_FALSE(throttle.begin_login("gina", c.sixth, T0).refusal) << c.what;
        for (std::size_t i = 1; i < c.addresses.size(); ++i) {
            throttle.end_login("gina", c.addresses[i], false, Outcome::Wrong, T0);
        }
        throttle.end_login("gina", c.sixth, false, Outcome::Wrong, T0);
        EXPECT_EQ(throttle.begin_login("gina", c.sixth, T0).refusal, c.locked) << c.what;
    }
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
    limits.failures_per_account_address = 1;
    limits.failures_per_address = 1000;
    LoginThrottle throttle(limits, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(attempt(throttle, std::string(1, static_cast<char>('a' + i)), "127.0.0.1",
                             Outcome::Wrong, T0 + i));
    }
    EXPECT_TRUE(refusal_of(throttle, "a", "127.0.0.1", T0 + 3));
    // A fourth account makes room by forgetting "a", whose failure is the oldest.
    ASSERT_FALSE(attempt(throttle, "d", "127.0.0.1", Outcome::Wrong, T0 + 4));
    EXPECT_FALSE(refusal_of(throttle, "a", "127.0.0.1", T0 + 5));
    EXPECT_TRUE(refusal_of(throttle, "c", "127.0.0.1", T0 + 5));
}

}  // namespace
}  // namespace kelvaro::server
