/*
 * Checks how command-line flags for login and sign-up limits end up in LoginLimits. One loop runs
 * a good value, bad values and a missing value through each listed flag, and a second part pins
 * the defaults that an empty command line gives.
 */
#include "server/settings/server_options.h"

#include <gtest/gtest.h>

namespace kelvaro::server {
namespace {

TEST(ServerOptions, LoginLimitFlags) {
    struct Case {
        const char* flag;
        // A pointer to member lets one loop read whichever field the flag must set.
        std::size_t LoginLimits::*field;
    };
    for (const auto& c :
         {Case{"--login-queue", &LoginLimits::queue_max},
          Case{"--login-queue-per-address", &LoginLimits::queue_max_per_address},
          Case{"--failed-logins-per-account", &LoginLimits::failures_per_account},
          Case{"--failed-logins-per-account-address", &LoginLimits::failures_per_account_address},
          Case{"--failed-logins-per-address", &LoginLimits::failures_per_address},
          Case{"--signups-per-address", &LoginLimits::signups_per_address}}) {
        // 7 is none of the defaults checked below, so a flag that is ignored or fills another
        // field cannot pass.
        EXPECT_EQ(parse_server_options({c.flag, "7"}).login_limits.*c.field, 7u) << c.flag;
        // Bad numbers must throw, not be clamped or cut short: 7x may not count as 7.
        for (const char* bad : {"0", "-1", "x", "7x", "100000000"}) {
            EXPECT_THROW(parse_server_options({c.flag, bad}), UsageError) << c.flag << " " << bad;
        }
        EXPECT_THROW(parse_server_options({c.flag}), UsageError) << c.flag;
    }
    // Without flags, the numbers the README lists.
    const LoginLimits defaults = parse_server_options({}).login_limits;
    EXPECT_EQ(defaults.queue_max, 32u);
    EXPECT_EQ(defaults.queue_max_per_address, 4u);
    EXPECT_EQ(defaults.failures_per_account, 5u);
    EXPECT_EQ(defaults.failures_per_account_address, 5u);
    EXPECT_EQ(defaults.slowdown_window, std::chrono::hours(1));
    EXPECT_EQ(defaults.slowdown_first, std::chrono::seconds(15));
    EXPECT_EQ(defaults.slowdown_max, std::chrono::minutes(5));
    EXPECT_EQ(defaults.trusted_for, std::chrono::hours(30 * 24));
    EXPECT_EQ(defaults.failures_per_address, 10u);
    EXPECT_EQ(defaults.failure_window, std::chrono::minutes(10));
    EXPECT_EQ(defaults.signups_per_address, 5u);
    EXPECT_EQ(defaults.signup_window, std::chrono::hours(1));
}

}  // namespace
}  // namespace kelvaro::server
