/*
 * Checks which key lengths bring a warning, with the limit between 42 and 43 characters, and that
 * the warning gives the length but not the key.
 */
#include "admin/api_key_check.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro {
namespace {

TEST(ApiKeyCheck, AKeyShorterThanAGeneratedOneIsWarnedAboutWithoutShowingIt) {
    struct Case {
        std::string key;
        bool warned;
    };
    for (const Case& c : {Case{"", false}, Case{"x", true}, Case{"correct-horse", true},
                          Case{std::string(42, 'k'), true}, Case{std::string(43, 'k'), false},
                          Case{std::string(200, 'k'), false}}) {
        const auto warning = short_api_key_warning(c.key);
        EXPECT_EQ(warning.has_value(), c.warned) << c.key.size();
        // The one-letter case also keeps the letter x out of the whole warning text. An empty key
        // is skipped, since find would match it at once.
        if (warning && !c.key.empty()) {
            EXPECT_EQ(warning->find(c.key), std::string::npos) << "the key itself is a secret";
            EXPECT_NE(warning->find(std::to_string(c.key.size()) + " characters"),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kelvaro
