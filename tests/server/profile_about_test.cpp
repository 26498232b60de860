/*
 * Exercises a player's "about" text through the server's own requests: update_about writes it, and
 * get_player and player_verify read it back. Each test starts its own server and logs in the
 * accounts it needs, so no state passes between tests. Successful updates are checked in both the
 * reply and the stored record, and refused ones by showing that the earlier text is still there.
 */
#include <gtest/gtest.h>

#include <string>

#include "server_test_client.h"
#include "services/profile_rules.h"

namespace kelvaro {
namespace {

using test::call;

// Reads the text without a token, as any other player would see it. The "?" stands for a record
// with no "about" field, so a missing field is not mistaken for a cleared one.
std::string stored_about(test::TestBackendServer& server, const std::string& name) {
    return call(server, "get_player", {{"username", name}})["player"].value("about", "?");
}

TEST(ProfileAbout, SavedTextShowsOnThePublicRecordAndTheNextLogin) {
    test::TestBackendServer server;
    const auto kim = test::login_account(server, "kim");
    EXPECT_EQ(stored_about(server, "kim"), "");
    const auto reply = call(server, "update_about", kim.with({{"about", "I build forts"}}));
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
    EXPECT_EQ(reply["about"], "I build forts");
    EXPECT_EQ(stored_about(server, "kim"), "I build forts");
    const auto login = call(server, "player_verify",
                            {{"username", "kim"}, {"password", "secret-pass"}, {"hwid", "h"}});
    EXPECT_EQ(login["player"]["about"], "I build forts");
    // An empty text clears it.
    ASSERT_EQ(call(server, "update_about", kim.with({{"about", ""}}))["status"], "ok");
    EXPECT_EQ(stored_about(server, "kim"), "");
    // A text that draws nothing clears it too.
    ASSERT_EQ(call(server, "update_about", kim.with({{"about", "I build forts"}}))["status"], "ok");
    // U+3164 and U+200B are real characters but leave nothing visible. A text is stored just
    // before, so the empty result proves a change.
    const auto invisible = call(server, "update_about", kim.with({{"about", "\u3164\u200B"}}));
    EXPECT_EQ(invisible["about"], "");
    EXPECT_EQ(stored_about(server, "kim"), "");
}

TEST(ProfileAbout, ActsOnlyAsTheTokensPlayer) {
    test::TestBackendServer server;
    const auto kim = test::login_account(server, "kim");
    const auto lee = test::login_account(server, "lee");
    ASSERT_EQ(call(server, "update_about", lee.with({{"about", "lee's own"}}))["status"], "ok");
    // The valid token of another player, no token, an empty one, a wrong one, and no name at all.
    // The first matters most: kim's token must not write to lee, nor quietly to kim, hence the two
    // checks at the end.
    const Json forged[] = {
        {{"username", "lee"}, {"token", kim.token}, {"about", "hijacked"}},
        {{"username", "lee"}, {"about", "hijacked"}},
        {{"username", "lee"}, {"token", ""}, {"about", "hijacked"}},
        {{"username", "lee"}, {"token", "0000"}, {"about", "hijacked"}},
        {{"about", "hijacked"}},
    };
    for (const auto& payload : forged) {
        const auto reply = call(server, "update_about", payload);
        EXPECT_EQ(reply["status"], "error") << payload.dump();
        EXPECT_TRUE(reply["msg"].is_string());
    }
    EXPECT_EQ(stored_about(server, "lee"), "lee's own");
    EXPECT_EQ(stored_about(server, "kim"), "");
}

TEST(ProfileAbout, AtMost240CharactersAndOnlyText) {
    test::TestBackendServer server;
    const auto kim = test::login_account(server, "kim");
    // 240 two-byte characters are 480 bytes: characters are what counts.
    std::string longest;
    for (std::size_t i = 0; i < ABOUT_ME_MAX_CHARS; ++i) {
        longest += "\xC3\xA9";
    }
    ASSERT_EQ(call(server, "update_about", kim.with({{"about", longest}}))["status"], "ok");
    EXPECT_EQ(stored_about(server, "kim"), longest);

    // The first two are one character over the limit, 241, in two-byte and in plain letters; the
    // rest are not strings. None may replace the longest text stored above.
    const Json refused[] = {longest + "e",
                            std::string(ABOUT_ME_MAX_CHARS + 1, 'x'),
                            42,
                            nullptr,
                            Json::array({"text"}),
                            Json{{"about", "nested"}}};
    for (const auto& about : refused) {
        const auto reply = call(server, "update_about", kim.with({{"about", about}}));
        // The dump is cut to 40 bytes to keep a failure message readable.
        EXPECT_EQ(reply["status"], "error") << about.dump().substr(0, 40);
        EXPECT_TRUE(reply["msg"].is_string());
    }
    EXPECT_EQ(stored_about(server, "kim"), longest);
}

TEST(ProfileAbout, StoredAsOneLineOfPlainText) {
    test::TestBackendServer server;
    const auto kim = test::login_account(server, "kim");
    // Line feed and tab become a space so words stay apart, while the bell and the direction
    // override vanish. Markup is kept as typed, not stripped or escaped.
    const struct {
        std::string sent;
        std::string stored;
    } cases[] = {
        {"two\nlines", "two lines"},          {"tab\there", "tab here"},
        {"bell\x07gone", "bellgone"},         {"<b>not markup</b> & co", "<b>not markup</b> & co"},
        {"rtl\u202Eoverride", "rtloverride"},
    };
    for (const auto& c : cases) {
        const auto reply = call(server, "update_about", kim.with({{"about", c.sent}}));
        ASSERT_EQ(reply["status"], "ok") << c.sent;
        EXPECT_EQ(reply["about"], c.stored);
        EXPECT_EQ(stored_about(server, "kim"), c.stored);
    }
}

}  // namespace
}  // namespace kelvaro
