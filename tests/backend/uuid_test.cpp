/*
 * Checks that generated ids have the lower-case version 4 UUID form, do not repeat, and can be
 * reproduced from a seed.
 */
#include "backend/uuid.h"

#include <regex>
#include <set>

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

TEST(MakeUuidV4, CanonicalVersion4Form) {
    // The fixed 4 is the version digit; [89ab] is the variant digit, whose top two bits are 10.
    const std::regex canonical("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    RandomEngine engine(7);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto id = make_uuid_v4(engine);
        EXPECT_TRUE(std::regex_match(id, canonical)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_TRUE(std::regex_match(make_uuid_v4(), canonical));
    EXPECT_NE(make_uuid_v4(), make_uuid_v4());
}

TEST(MakeUuidV4, SameSeedSameIds) {
    RandomEngine a(99);
    RandomEngine b(99);
    EXPECT_EQ(make_uuid_v4(a), make_uuid_v4(b));
}

}  // namespace
}  // namespace kelvaro
