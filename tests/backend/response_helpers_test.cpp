/*
 * Pins how lists and lobby data are pulled out of backend replies whose layout varies. The
 * extractors take parsed JSON of any shape; a reply that is no object or whose status is not ok
 * gives an empty list, or null for a lobby. lobby_members works one step later, on the lobby
 * object itself.
 */
#include "backend/response_helpers.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

Json j(const char* text) {
    return Json::parse(text);
}

TEST(ExtractLeaderboard, PrefersLeaderboardThenData) {
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"ok","leaderboard":[1],"data":[2]})")), j("[1]"));
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"ok","data":[2]})")), j("[2]"));
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"ok"})")), j("[]"));
    // A present key decides even when its value is no list.
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"ok","leaderboard":{},"data":[2]})")), j("[]"));
    // An empty leaderboard is an answer too, so the 2 in data is not used in its place.
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"ok","leaderboard":[],"data":[2]})")), j("[]"));
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"ok","data":"x"})")), j("[]"));
    EXPECT_EQ(extract_leaderboard(j(R"({"status":"error","leaderboard":[1]})")), j("[]"));
    EXPECT_EQ(extract_leaderboard(Json(nullptr)), j("[]"));
}

// Unlike the leaderboard, a data.servers that is no list is passed over, and the top-level list is
// used.
TEST(ExtractServers, DataServersWinsOverTopLevel) {
    EXPECT_EQ(extract_servers(j(R"({"status":"ok","data":{"servers":[1]},"servers":[2]})")),
              j("[1]"));
    EXPECT_EQ(extract_servers(j(R"({"status":"ok","servers":[2]})")), j("[2]"));
    EXPECT_EQ(extract_servers(j(R"({"status":"ok","data":{"servers":"x"},"servers":[2]})")),
              j("[2]"));
    EXPECT_EQ(extract_servers(j(R"({"status":"fail","servers":[2]})")), j("[]"));
    EXPECT_EQ(extract_servers(j("[1]")), j("[]"));
}

// An ok reply without data gives an empty object, which stays distinct from the null of a refusal.
TEST(ExtractLobby, DataOnlyWhenOk) {
    EXPECT_EQ(extract_lobby(j(R"({"status":"ok","data":{"leader":"a"}})")), j(R"({"leader":"a"})"));
    EXPECT_EQ(extract_lobby(j(R"({"status":"ok"})")), j("{}"));
    EXPECT_TRUE(extract_lobby(j(R"({"status":"error","data":{}})")).is_null());
    EXPECT_TRUE(extract_lobby(j(R"("ok")")).is_null());
}

// members goes before players, both at the top and inside lobby. An empty list does not end the
// search: with members [] and players ["b"] the result is ["b"].
TEST(LobbyMembers, OrderOfPlaces) {
    struct Case {
        const char* lobby;
        const char* members;
    };
    const Case cases[] = {
        {R"({"members":["a"],"players":["b"]})", R"(["a"])"},
        {R"({"members":[],"players":["b"]})", R"(["b"])"},
        {R"({"members":[],"lobby":{"players":["c"]}})", R"(["c"])"},
        {R"({"lobby":{"members":[{"username":"d","ready":true}],"players":["e"]}})",
         R"([{"username":"d","ready":true}])"},
        {R"({"members":"x"})", "[]"},
        {R"([1,2])", "[]"},
        {R"({})", "[]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lobby_members(j(c.lobby)), j(c.members)) << c.lobby;
    }
}

}  // namespace
}  // namespace kelvaro
