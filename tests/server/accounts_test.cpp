/*
 * Drives the account requests of the backend through its message interface: creating a player,
 * verifying a login, and reading public records. Each test builds its own server, sends JSON
 * payloads with call() and judges the status and fields of the reply. Bans and ranks are set
 * through the server's admin commands, and time moves by its manual clock. Whether a token is live
 * is tested by using it on load_settings, which needs a valid username and token pair.
 */
#include <regex>

#include <gtest/gtest.h>

#include "server_test_client.h"

namespace kelvaro {
namespace {

using test::call;
using test::create_and_login;

// Builds the payload shared by the create and verify requests. A null argument leaves its key out
// altogether, so nullptr stands for a missing field, while values of the wrong JSON type pass
// through unchanged.
Json credentials(const Json& username, const Json& password, const Json& hwid = "hw") {
    Json payload = Json::object();
    if (!username.is_null())
        payload["username"] = username;
    if (!password.is_null())
        payload["password"] = password;
    if (!hwid.is_null())
        payload["hwid"] = hwid;
    return payload;
}

TEST(PlayerCreate, CreatesOnceAndRefusesDuplicatesInAnyCase) {
    test::TestBackendServer server;
    auto reply = call(server, "player_create", credentials("Alice_01", "long-enough"));
    EXPECT_EQ(reply["status"], "ok");
    EXPECT_TRUE(reply["msg"].is_string());

    // The password differs from the first one, so the refusal comes from the name alone. The first
    // entry is the exact spelling, the others differ in letter case.
    for (const char* again : {"Alice_01", "alice_01", "ALICE_01"}) {
        reply = call(server, "player_create", credentials(again, "other-pass"));
        EXPECT_EQ(reply["status"], "error") << again;
        EXPECT_NE(reply["msg"].get<std::string>().find("already exists"), std::string::npos);
    }
}

TEST(PlayerCreate, RejectsBadFields) {
    test::TestBackendServer server;
    // Each payload has a single bad field and is otherwise acceptable, so a refusal can be pinned
    // on that field. The name lengths 2 and 21 are both refused, as are missing values, numbers,
    // an array and oversized strings.
    const Json cases[] = {
        credentials("ab", "long-enough"),
        credentials(std::string(21, 'a'), "long-enough"),
        credentials("bad name", "long-enough"),
        credentials("semi;colon", "long-enough"),
        credentials("ünï", "long-enough"),
        credentials(12345, "long-enough"),
        credentials(nullptr, "long-enough"),
        credentials("good_name", nullptr),
        credentials("good_name", ""),
        credentials("good_name", 42),
        credentials("good_name", Json::array({"long-enough"})),
        credentials(std::string(100000, 'a'), "long-enough"),
        credentials("good_name", std::string(100000, 'p')),
        credentials("good_name", "long-enough", 7),
        credentials("good_name", "long-enough", std::string(5000, 'h')),
    };
    for (const auto& payload : cases) {
        const auto reply = call(server, "player_create", payload);
        // The dump is cut to 80 characters because some payloads hold 100000, which would flood a
        // failure message.
        EXPECT_EQ(reply["status"], "error") << payload.dump().substr(0, 80);
        EXPECT_TRUE(reply["msg"].is_string());
    }
    // None of them made an account.
    EXPECT_EQ(call(server, "get_player", {{"username", "good_name"}})["status"], "error");
}

TEST(PlayerCreate, NamesThatPassForTheGameOrItsStaffAreReserved) {
    // Six of the twenty names below are expected to succeed from the same test client, so the
    // signup limit per address is raised to keep it from refusing them.
    test::TestBackendServer server(
        [](server::ServerOptions& options) { options.login_limits.signups_per_address = 100; });
    struct Case {
        const char* name;
        bool reserved;
    };
    // The reserved rows show that letter case, dashes and underscores don't disguise a name:
    // s-y-s-t-e-m still counts as system. The match is on the whole name, so adminbob and
    // the_owner stay free, and so does the fragment sys.
    const Case cases[] = {
        {"SYSTEM", true},      {"Server", true},        {"admin", true},      {"ADMIN", true},
        {"owner", true},       {"Moderator", true},     {"_Admin_", true},    {"s-y-s-t-e-m", true},
        {"Sys_Tem", true},     {"Administrator", true}, {"staff", true},      {"Developer", true},
        {"kelvaro", true},     {"--owner--", true},     {"adminbob", false},  {"server2", false},
        {"moderatorx", false}, {"sys", false},          {"the_owner", false}, {"bob", false},
    };
    for (const auto& c : cases) {
        const auto reply = call(server, "player_create", credentials(c.name, "long-enough"));
        if (c.reserved) {
            EXPECT_EQ(reply["status"], "error") << c.name;
            EXPECT_EQ(reply["msg"], "That username is reserved") << c.name;
            // Looks the name up as well, since an error reply alone wouldn't show that no account
            // was stored.
            EXPECT_EQ(call(server, "get_player", {{"username", c.name}})["status"], "error")
                << c.name;
        } else {
            EXPECT_EQ(reply["status"], "ok") << c.name << " " << reply.dump();
        }
    }
}

TEST(PlayerVerify, SuccessReturnsTheFullRecordWithAFreshToken) {
    test::TestBackendServer server;
    const auto first = create_and_login(server, "Bob-7", "hunter22");
    ASSERT_EQ(first["status"], "ok");
    const auto& player = first["player"];
    for (const char* key : {"username", "token", "rank", "color", "level", "score", "coins",
                            "owned_weapons", "summer_coins", "owned_hats", "equipped_hat", "banned",
                            "ban_reason", "ban_admin", "ban_expires", "about"}) {
        EXPECT_TRUE(player.contains(key)) << key;
    }
    EXPECT_EQ(player["username"], "Bob-7");
    EXPECT_EQ(player["rank"], "player");
    EXPECT_EQ(player["level"], 1);
    EXPECT_EQ(player["banned"], false);
    EXPECT_TRUE(player["owned_weapons"].is_array());
    // The reply carries the player's record, but the stored hash must stay on the server.
    EXPECT_FALSE(player.contains("password_hash"));
    // A token is 64 lowercase hexadecimal digits, the text form of 32 bytes.
    EXPECT_TRUE(std::regex_match(player["token"].get<std::string>(), std::regex("^[0-9a-f]{64}$")));

    // Logging in again (any letter case) gives another token; both stay valid.
    const auto second = call(server, "player_verify", credentials("bob-7", "hunter22"));
    ASSERT_EQ(second["status"], "ok");
    EXPECT_NE(second["player"]["token"], player["token"]);
    // Both tokens are tried after the second login, so a server that replaced the first session
    // would fail on the first pass.
    for (const auto* login : {&first, &second}) {
        const Json auth{{"username", "Bob-7"}, {"token", (*login)["player"]["token"]}};
        EXPECT_EQ(call(server, "load_settings", auth)["status"], "ok");
    }
}

TEST(PlayerVerify, ACheckWithoutASessionHandsOutNoToken) {
    test::TestBackendServer server;
    const auto login = create_and_login(server, "dora", "hunter22");
    Json check = credentials("dora", "hunter22");
    // With session set to false the request checks the password and returns the record without
    // opening a session.
    check["session"] = false;
    const auto checked = call(server, "player_verify", check);
    ASSERT_EQ(checked["status"], "ok") << checked.dump();
    EXPECT_EQ(checked["msg"], "Credentials valid");
    EXPECT_EQ(checked["player"]["username"], "dora");
    EXPECT_FALSE(checked["player"].contains("token"));
    // The wrong password is refused the same way with or without a session.
    check["password"] = "wrong-one";
    EXPECT_EQ(call(server, "player_verify", check)["status"], "error");
    // The value must be a real JSON boolean: 0 isn't taken as false. The right password is put
    // back, since the step above left a wrong one in the payload.
    for (const Json& bad : {Json("no"), Json(0), Json::object()}) {
        check["session"] = bad;
        check["password"] = "hunter22";
        EXPECT_EQ(call(server, "player_verify", check)["msg"], "session must be true or false");
    }
    // The session of the real login is still the player's.
    const Json auth{{"username", "dora"}, {"token", login["player"]["token"]}};
    EXPECT_EQ(call(server, "load_settings", auth)["status"], "ok");
}

TEST(PlayerVerify, WrongCredentialsAndBadFields) {
    test::TestBackendServer server;
    create_and_login(server, "carol");
    // The account carol has the helper's default password, secret-pass, so these cover a wrong
    // password, an unknown name with a password that is valid elsewhere, wrong types, a missing
    // field and an oversized one.
    const Json cases[] = {
        credentials("carol", "wrong"), credentials("nobody", "secret-pass"),
        credentials("carol", 123),     credentials(123, "secret-pass"),
        credentials("carol", nullptr), credentials("carol", std::string(100000, 'x')),
    };
    for (const auto& payload : cases) {
        const auto reply = call(server, "player_verify", payload);
        EXPECT_EQ(reply["status"], "error") << payload.dump().substr(0, 80);
        EXPECT_TRUE(reply["msg"].is_string());
        EXPECT_FALSE(reply.contains("player"));
    }
    // Unknown name and wrong password read the same.
    EXPECT_EQ(call(server, "player_verify", credentials("carol", "wrong"))["msg"],
              call(server, "player_verify", credentials("nobody", "x"))["msg"]);
}

// The ban is placed after a login, so the test covers both a new login and the session already
// open. The details are returned just when the password is right.
TEST(PlayerVerify, BannedAccountGetsBanDetailsAndNoToken) {
    test::TestBackendServer server;
    const auto login = create_and_login(server, "dave");
    ASSERT_EQ(
        server.admin({"ban", "dave", "--reason", "cheating", "--by", "mod_ann", "--days", "2"}), 0);

    const auto reply = call(server, "player_verify", credentials("dave", "secret-pass"));
    EXPECT_EQ(reply["status"], "banned");
    EXPECT_EQ(reply["ban_reason"], "cheating");
    EXPECT_EQ(reply["ban_admin"], "mod_ann");
    // The manual clock starts at 1'800'000'000 (2027-01-15T08:00:00Z); two days later:
    EXPECT_EQ(reply["ban_expires"], "2027-01-17T08:00:00Z");
    EXPECT_FALSE(reply.contains("player"));

    // The ban ended the session it had.
    const Json auth{{"username", "dave"}, {"token", login["player"]["token"]}};
    EXPECT_EQ(call(server, "load_settings", auth)["status"], "error");

    // A wrong password does not reveal the ban.
    EXPECT_EQ(call(server, "player_verify", credentials("dave", "nope"))["status"], "error");
}

TEST(PlayerVerify, PermanentBanHasNoExpiry) {
    test::TestBackendServer server;
    create_and_login(server, "erin");
    // Given neither --days nor --hours, the ban has no end, which the reply shows as a null
    // ban_expires.
    ASSERT_EQ(server.admin({"ban", "erin"}), 0);
    const auto reply = call(server, "player_verify", credentials("erin", "secret-pass"));
    EXPECT_EQ(reply["status"], "banned");
    EXPECT_TRUE(reply["ban_expires"].is_null());
}

TEST(PlayerVerify, ExpiredBanIsLifted) {
    test::TestBackendServer server;
    create_and_login(server, "frank");
    ASSERT_EQ(server.admin({"ban", "frank", "--reason", "spam", "--hours", "1"}), 0);
    EXPECT_EQ(call(server, "player_verify", credentials("frank", "secret-pass"))["status"],
              "banned");

    // One hour is 3'600'000 ms; the extra second puts the clock clearly past the end, so the
    // result doesn't hang on how the exact boundary is treated.
    server.clock().advance_ms(3'600'000 + 1000);
    const auto reply = call(server, "player_verify", credentials("frank", "secret-pass"));
    ASSERT_EQ(reply["status"], "ok");
    EXPECT_EQ(reply["player"]["banned"], false);
    // Lifting the ban also clears its details from the record: the reason becomes empty and the
    // expiry null.
    EXPECT_EQ(reply["player"]["ban_reason"], "");
    EXPECT_TRUE(reply["player"]["ban_expires"].is_null());
    // Lifted for good, not only for this login.
    EXPECT_EQ(call(server, "player_verify", credentials("frank", "secret-pass"))["status"], "ok");
}

TEST(PlayerVerify, UnbanRestoresLogin) {
    test::TestBackendServer server;
    create_and_login(server, "gina");
    ASSERT_EQ(server.admin({"ban", "gina"}), 0);
    ASSERT_EQ(server.admin({"unban", "gina"}), 0);
    // The clock hasn't moved, so the login works because of the unban and not because a ban ran
    // out.
    EXPECT_EQ(call(server, "player_verify", credentials("gina", "secret-pass"))["status"], "ok");
}

TEST(GetPlayer, PublicRecordWithRank) {
    test::TestBackendServer server;
    create_and_login(server, "hank");
    ASSERT_EQ(server.admin({"rank", "hank", "moderator"}), 0);
    // The lookup ignores letter case, yet the reply gives the name as it was registered.
    auto reply = call(server, "get_player", {{"username", "HANK"}});
    ASSERT_EQ(reply["status"], "ok");
    EXPECT_EQ(reply["player"]["username"], "hank");
    EXPECT_EQ(reply["player"]["rank"], "moderator");
    EXPECT_FALSE(reply["player"].contains("token"));
    EXPECT_FALSE(reply["player"].contains("password_hash"));

    // An unknown name, a name of the wrong type and a request with no payload each end in an error
    // reply.
    EXPECT_EQ(call(server, "get_player", {{"username", "nobody"}})["status"], "error");
    EXPECT_EQ(call(server, "get_player", {{"username", 5}})["status"], "error");
    EXPECT_EQ(call(server, "get_player")["status"], "error");
}

TEST(GetPlayersPublic, ListsEveryPlayerWithPublicFields) {
    test::TestBackendServer server;
    // With no accounts the reply still holds an empty array, so a client can loop over it without
    // a special case.
    EXPECT_EQ(call(server, "get_players_public")["players"], Json::array());
    create_and_login(server, "ivy");
    create_and_login(server, "jack");
    const auto reply = call(server, "get_players_public");
    ASSERT_EQ(reply["status"], "ok");
    ASSERT_EQ(reply["players"].size(), 2u);
    for (const auto& player : reply["players"]) {
        for (const char* key : {"username", "level", "xp", "rank", "score"}) {
            EXPECT_TRUE(player.contains(key)) << key;
        }
        EXPECT_FALSE(player.contains("token"));
    }
    // A limit that isn't a number is refused, not ignored. A limit of 1 then cuts the two players
    // down to one.
    EXPECT_EQ(call(server, "get_players_public", {{"limit", "ten"}})["status"], "error");
    EXPECT_EQ(call(server, "get_players_public", {{"limit", 1}})["players"].size(), 1u);
}

}  // namespace
}  // namespace kelvaro
