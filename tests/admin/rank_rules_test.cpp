/*
 * Sends rank and level changes straight to a test server and checks who may change whom. SetUp
 * creates one account per row, ranks it and keeps its session token; as() then signs a request
 * with the actor's name and token, while the account to change travels separately as the target.
 * Each table runs from top to bottom against the same accounts, so accepted rows change what later
 * rows start from. The stored records are read back at the end, so a reply alone does not settle a
 * case.
 */
#include <gtest/gtest.h>

#include "backend/backend_addresses.h"
#include "backend/ws_request.h"
#include "online_fixture.h"

namespace kelvaro {
namespace {

using test::OnlineServer;

// Accounts made and logged in straight over the request channel, as a client would.
class RankRules : public ::testing::Test {
  protected:
    // Must stay above `backend`: members are initialised in the order they are declared, and that
    // initialiser calls server.host().
    OnlineServer server;
    BackendAddresses backend = [this] {
        DeploymentSettings settings;
        settings.backend_host = server.host();
        return make_backend_addresses(settings);
    }();
    std::map<std::string, std::string> tokens;

    void SetUp() override {
        const std::pair<const char*, const char*> accounts[] = {
            {"own1", "owner"},     {"own2", "owner"}, {"adm1", "admin"}, {"mod1", "moderator"},
            {"dev1", "developer"}, {"pl1", "player"}, {"pl2", "player"},
        };
        for (const auto& [name, rank] : accounts) {
            // Moves the server's own clock by 3,700,000 ms, a little over 61 minutes, so the seven
            // sign-ups need no real waiting.
            server.clock().advance_ms(3'700'000);  // past the sign-ups allowed per address
            request("player_create",
                    Json{{"username", name}, {"password", "secret-one"}, {"hwid", "h"}});
            // The rank comes before the login, so each token belongs to a session opened with that
            // rank.
            ASSERT_EQ(server.admin({"rank", name, rank}), 0);
            const Json login =
                request("player_verify",
                        Json{{"username", name}, {"password", "secret-one"}, {"hwid", "h"}});
            tokens[name] = login["player"].value("token", "");
            ASSERT_FALSE(tokens[name].empty()) << login.dump();
        }
    }

    Json request(const std::string& type, const Json& payload) {
        const auto reply = ws_request(backend, type, payload, 5.0);
        // Without a reply this gives an empty object, on which value() returns its default; on a
        // null value it would throw.
        return reply ? *reply : Json::object();
    }
    Json as(const std::string& actor, const std::string& type, Json payload) {
        // `payload` is a copy, so filling in the actor leaves the caller's object alone. Any
        // "username" already in it is overwritten, which is why the other account goes under
        // "target".
        payload["username"] = actor;
        payload["token"] = tokens[actor];
        return request(type, payload);
    }
    // The public record; empty for an unknown name.
    Json player(const std::string& name) {
        const Json reply = request("get_player", Json{{"username", name}});
        return reply.contains("player") ? reply["player"] : Json::object();
    }
};

TEST_F(RankRules, OnlyAnOwnerSetsKnownRanksBelowTheirOwnOnOthersBelowThem) {
    struct Case {
        const char* actor;
        const char* target;
        const char* rank;
        bool allowed;
    };
    // Order matters: the second row makes "dev1" an admin, so its own attempt further down is made
    // by an admin and is still refused. Likewise "pl2" is a developer by the time it tries to
    // raise itself. "Admin" with a capital is accepted and stored as "admin".
    const Case cases[] = {
        {"own1", "pl1", "moderator", true},  {"own1", "dev1", "Admin", true},
        {"own1", "pl2", "developer", true},  {"own1", "own1", "player", false},
        {"own1", "own2", "player", false},   {"own1", "pl1", "owner", false},
        {"own1", "pl1", "god", false},       {"own1", "nobody", "admin", false},
        {"adm1", "pl2", "moderator", false}, {"mod1", "pl2", "moderator", false},
        {"dev1", "pl2", "moderator", false}, {"pl2", "pl2", "admin", false},
    };
    for (const Case& c : cases) {
        // Read again for each row, since earlier rows may have changed the target's rank. For
        // "nobody" it is empty before and after.
        const std::string before = player(c.target).value("rank", "");
        const Json reply = as(c.actor, "set_rank", Json{{"target", c.target}, {"rank", c.rank}});
        EXPECT_EQ(reply.value("status", "") == "ok", c.allowed)
            << c.actor << " " << c.target << " " << c.rank << ": " << reply.dump();
        if (!c.allowed) {
            EXPECT_EQ(player(c.target).value("rank", ""), before) << c.target;
        }
    }
    EXPECT_EQ(player("pl1").value("rank", ""), "moderator");
    EXPECT_EQ(player("dev1").value("rank", ""), "admin");
    EXPECT_EQ(player("pl2").value("rank", ""), "developer");

    // A wrong token acts as nobody.
    const Json forged = request("set_rank", Json{{"username", "own1"},
                                                 {"token", "not-the-token"},
                                                 {"target", "pl1"},
                                                 {"rank", "admin"}});
    EXPECT_NE(forged.value("status", ""), "ok");
    // The name of an owner without that owner's token has no effect: the rank from the first row
    // is still there.
    EXPECT_EQ(player("pl1").value("rank", ""), "moderator");
}

TEST_F(RankRules, StaffSetTheLevelOfPlayersBelowThemWithTheirOwnSession) {
    struct Case {
        const char* actor;
        const char* target;
        // Kept as Json so that a row can send a text such as "many" in place of a number.
        Json level;
        bool allowed;
    };
    // The accepted rows each act on someone of lower rank. The refused ones cover the actor's own
    // account, a higher rank, actors who are a player or a developer, the levels "many" and 0, and
    // an unknown name.
    const Case cases[] = {
        {"mod1", "pl1", 7, true},     {"adm1", "mod1", 12, true},     {"own1", "adm1", 30, true},
        {"mod1", "mod1", 99, false},  {"mod1", "adm1", 99, false},    {"pl1", "pl2", 99, false},
        {"dev1", "pl2", 99, false},   {"mod1", "pl2", "many", false}, {"mod1", "pl2", 0, false},
        {"mod1", "nobody", 5, false},
    };
    for (const Case& c : cases) {
        const Json reply =
            as(c.actor, "player_update", Json{{"target", c.target}, {"level", c.level}});
        EXPECT_EQ(reply.value("status", "") == "ok", c.allowed)
            << c.actor << " " << c.target << ": " << reply.dump();
    }
    EXPECT_EQ(player("pl1").value("level", 0), 7);
    EXPECT_EQ(player("mod1").value("level", 0), 12);
    EXPECT_EQ(player("adm1").value("level", 0), 30);
    // Each row aimed at "pl2" is refused, so its level must still be the 1 it started with; a
    // single wrongly accepted row would show here.
    EXPECT_EQ(player("pl2").value("level", 0), 1);

    // The old form (the target as `username`, no token) changes nothing.
    const Json bare = request("player_update", Json{{"username", "pl2"}, {"level", 50}});
    EXPECT_NE(bare.value("status", ""), "ok");
    EXPECT_EQ(player("pl2").value("level", 0), 1);
    // An ordinary progress save still works (a level the player's score allows).
    EXPECT_EQ(as("pl2", "player_update", Json{{"level", 1}, {"color", "red"}}).value("status", ""),
              "ok");
    // Reading the colour back shows that the save was stored and not merely answered with "ok".
    EXPECT_EQ(player("pl2").value("color", ""), "red");
}

}  // namespace
}  // namespace kelvaro
