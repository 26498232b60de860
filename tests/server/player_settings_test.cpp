/*
 * Checks against a running test backend that settings are saved and loaded only with the player's
 * own token, and that refused values leave the stored ones as they were. Each test starts its own
 * server and turns a login reply into the username and token that later calls carry. The two
 * refusal tests save known settings first and load them again at the end, so a refused call that
 * still wrote something would show.
 */
#include <gtest/gtest.h>

#include "server/accounts/account_handlers.h"
#include "server_test_client.h"

namespace kelvaro {
namespace {

using test::call;

Json auth_of(const Json& login) {
    return {{"username", login["player"]["username"]}, {"token", login["player"]["token"]}};
}

TEST(PlayerSettings, SaveThenLoadRoundTrip) {
    test::TestBackendServer server;
    const auto auth = auth_of(test::create_and_login(server, "kim"));
    auto reply = call(server, "load_settings", auth);
    ASSERT_EQ(reply["status"], "ok");
    // A new account loads an empty object, not null or a missing field.
    EXPECT_EQ(reply["settings"], Json::object());

    const Json settings{{"music_volume", 0.4}, {"fullscreen", false}, {"controls", {{"up", "w"}}}};
    Json save = auth;
    save["settings"] = settings;
    ASSERT_EQ(call(server, "save_settings", save)["status"], "ok");
    reply = call(server, "load_settings", auth);
    EXPECT_EQ(reply["settings"], settings);
}

TEST(PlayerSettings, BadOrMissingTokenGetsNoData) {
    test::TestBackendServer server;
    const auto kim = auth_of(test::create_and_login(server, "kim"));
    const auto lee = auth_of(test::create_and_login(server, "lee"));
    Json save = kim;
    save["settings"] = {{"secret", "kim's"}};
    ASSERT_EQ(call(server, "save_settings", save)["status"], "ok");

    const Json cases[] = {
        Json::object(),
        {{"username", "kim"}},
        {{"username", "kim"}, {"token", ""}},
        {{"username", "kim"}, {"token", "0000"}},
        {{"username", "kim"}, {"token", 12}},
        {{"username", 1}, {"token", kim["token"]}},
        {{"username", "kim"}, {"token", lee["token"]}},  // someone else's token
        {{"username", "kim"}, {"token", std::string(100000, 'a')}},
    };
    for (const auto& auth : cases) {
        // Both calls get the same payload, settings included, so a save is refused for its
        // credentials and not for lacking something to store.
        for (const char* type : {"load_settings", "save_settings"}) {
            Json payload = auth;
            payload["settings"] = {{"overwritten", true}};
            const auto reply = call(server, type, payload);
            EXPECT_EQ(reply["status"], "error") << type << " " << auth.dump().substr(0, 60);
            EXPECT_TRUE(reply["msg"].is_string());
            EXPECT_FALSE(reply.contains("settings"));
        }
    }
    EXPECT_EQ(call(server, "load_settings", kim)["settings"], (Json{{"secret", "kim's"}}));
}

TEST(PlayerSettings, RejectsBadSettingsAndKeepsTheOldOnes) {
    test::TestBackendServer server;
    const auto auth = auth_of(test::create_and_login(server, "max"));
    Json good = auth;
    good["settings"] = {{"a", 1}};
    ASSERT_EQ(call(server, "save_settings", good)["status"], "ok");

    // Forty levels come to only about 240 bytes of JSON, so this value tests the nesting and the
    // string before it tests the size.
    Json deep = Json::object();
    for (int i = 0; i < 40; ++i) {
        deep = Json{{"n", deep}};
    }
    const Json bad_values[] = {
        nullptr,
        "text",
        42,
        Json::array({1}),
        Json{{"big", std::string(server::SETTINGS_MAX_BYTES + 10, 'x')}},
        deep,
    };
    for (const auto& value : bad_values) {
        Json payload = auth;
        // The null entry stands for a payload with no settings field at all; the others are sent
        // as they are.
        if (!value.is_null()) {
            payload["settings"] = value;
        }
        const auto reply = call(server, "save_settings", payload);
        EXPECT_EQ(reply["status"], "error") << value.dump().substr(0, 40);
    }
    EXPECT_EQ(call(server, "load_settings", auth)["settings"], (Json{{"a", 1}}));
}

}  // namespace
}  // namespace kelvaro
