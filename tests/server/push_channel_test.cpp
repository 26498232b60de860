/*
 * Exercises the server's push connections end to end, and beside them the plain functions that
 * clean chat text and derive the key for an address limit. A PushClient holds one WebSocket open:
 * it identifies with an account's name and token, after which the server can send it events
 * between the replies to its own requests. Actions usually go in by another road, a separate call
 * or the operator tool, and the test then reads the open connection to see who was told and who
 * was not. Reading consumes frames, so the order of requests and event reads matters within a
 * test. Limits and expiries run on the test server's own clock, while waits for frames use real
 * time.
 */
#include <gtest/gtest.h>

#include <memory>

#include "net/websocket_client.h"
#include "server/push/chat_rate_limit.h"
#include "server/push/chat_text.h"
#include "server_test_client.h"
#include "support/ws_requests.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;
using test::TestAccount;

// One long-lived push connection, as the client's listener keeps it.
struct PushClient {
    // Exclusively owned; a test may close it through this pointer to play a client that has gone
    // away.
    std::unique_ptr<WebSocketClient> ws;
    // Counter behind the request ids. It is per connection, which is enough because a reply is
    // only looked for on the connection that asked.
    int next_id = 0;

    // Connecting gives no identity. Until identify succeeds the connection is anonymous: it is not
    // counted as online and gets no chat.
    explicit PushClient(test::TestBackendServer& server)
        : ws(WebSocketClient::connect(server.ws_url(), 5s)) {}

    // Sends a request on this connection and returns its reply (pushes before it are skipped).
    Json request(const std::string& type, const Json& payload) {
        // The counter is raised first, so ids run "p-1", "p-2" and so on. A fresh id per request
        // keeps a late reply to an earlier one from being taken for this one.
        const std::string id = "p-" + std::to_string(++next_id);
        ws->send_text(Json{{"id", id}, {"type", type}, {"payload", payload}}.dump());
        for (;;) {
            // The five seconds apply to each frame, not to the whole request, so every skipped
            // push starts the wait again.
            const auto frame = ws->receive(5s);
            // A timeout and a closed connection end up here alike. The failure is recorded without
            // stopping the test, and the empty object lets the caller's own checks run on and fail
            // too.
            if (frame.status != ReceiveStatus::Message) {
                ADD_FAILURE() << "no reply to " << type;
                return Json::object();
            }
            // With exceptions turned off, malformed text gives a discarded value. That is not an
            // object, so the check below skips it.
            auto parsed = Json::parse(frame.text, nullptr, false);
            // Frames that do not match are dropped, not kept for later. An event that arrives
            // before the reply is therefore lost to next_event, so read the events you care about
            // before sending another request on the same connection.
            if (parsed.is_object() && parsed.value("id", std::string()) == id) {
                return parsed;
            }
        }
    }
    // Returns the whole reply whether or not it succeeded, so tests can also use it for refusals.
    // It may be called again on the same connection to replace the identity.
    Json identify(const TestAccount& account) { return request("identify", account.auth()); }

    // The next pushed event of `type`, skipping others (a rank change the operator tool made
    // before the connection identified arrives on its own time).
    Json next_event_of(const std::string& type, std::chrono::milliseconds wait = 5s) {
        // The wait is handed to next_event anew on each round, so it limits the gap between events
        // rather than the total time.
        for (;;) {
            Json event = next_event(wait);
            // Null has to be tested first: value() throws on anything but an object, and null is
            // what next_event gives when it runs out of time.
            if (event.is_null() || event.value("type", "") == type) {
                return event;
            }
        }
    }
    // The next pushed event (a frame with `type`), or null when none comes within `wait`.
    Json next_event(std::chrono::milliseconds wait = 5s) {
        for (;;) {
            const auto frame = ws->receive(wait);
            if (frame.status != ReceiveStatus::Message) {
                // The nullptr becomes a null Json, which callers tell from an event with is_null
                // or is_object. A closed connection looks the same as silence here, so a null
                // result alone does not prove that the connection is still up.
                return nullptr;
            }
            auto parsed = Json::parse(frame.text, nullptr, false);
            // Replies carry "status" and events do not. Without that test a reply left unread
            // could pass for an event.
            if (parsed.is_object() && parsed.contains("type") && !parsed.contains("status")) {
                return parsed;
            }
        }
    }
};

Json online(test::TestBackendServer& server) {
    const auto reply = test::get(server, "/online");
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(reply.status, 200);
    return reply.body;
}

TEST(PushChannel, IdentifyNeedsAValidTokenAndDefinesOnline) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    PushClient amy_push(server);
    PushClient stranger(server);
    // Both connections are open by now, yet neither counts before it has identified.
    EXPECT_EQ(online(server)["count"], 0);

    // Bob's token is a real one, but it comes with amy's name. The refusal shows that the token
    // must belong to the name given, not merely exist.
    const auto wrong = stranger.identify({"amy", bob.token});
    EXPECT_EQ(wrong["status"], "error");
    EXPECT_TRUE(wrong["msg"].is_string());
    EXPECT_EQ(stranger.identify({"amy", ""})["status"], "error");
    EXPECT_EQ(stranger.request("identify", Json::object())["status"], "error");
    EXPECT_EQ(online(server)["count"], 0) << "a wrong token stays anonymous";

    const auto ok = amy_push.identify(amy);
    EXPECT_EQ(ok["status"], "ok") << ok.dump();
    EXPECT_EQ(ok["username"], "amy");
    auto now_online = online(server);
    EXPECT_EQ(now_online["players"], Json::array({"amy"}));
    EXPECT_EQ(now_online["count"], 1);

    // Two connections of one player are one player online.
    PushClient amy_second(server);
    EXPECT_EQ(amy_second.identify(amy)["status"], "ok");
    EXPECT_EQ(online(server)["players"], Json::array({"amy"}));
    // Two figures that differ on purpose: the player list holds names, so amy appears once, while
    // this one counts connections and reads 2.
    EXPECT_EQ(server.server().identified_connections(), 2u);

    // A failed identify drops the earlier identity; a closed connection leaves the set.
    EXPECT_EQ(amy_second.identify({"amy", "bad"})["status"], "error");
    // Only the connection that failed loses its identity; amy's first one still stands, so 2
    // becomes 1.
    EXPECT_EQ(server.server().identified_connections(), 1u);
    amy_push.ws->close();
    // Polls up to 500 times with 10 ms between, about 5 s in all. If the count never reaches 0 the
    // loop simply ends and the check after it reports the failure.
    for (int i = 0; i < 500 && server.server().identified_connections() != 0; ++i) {
        std::this_thread::sleep_for(10ms);  // the server notices the close on its own threads
    }
    EXPECT_EQ(online(server)["count"], 0);
}

TEST(PushChannel, ChatGoesToEveryIdentifiedConnectionWithTheSendersRank) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    ASSERT_EQ(server.admin({"rank", "amy", "moderator"}), 0);
    PushClient amy_push(server);
    PushClient bob_push(server);
    PushClient anonymous(server);
    ASSERT_EQ(amy_push.identify(amy)["status"], "ok");
    ASSERT_EQ(bob_push.identify(bob)["status"], "ok");

    // Sent the way the client sends chat: its own short connection, with the session token.
    const auto sent =
        call(server, "chat_message", amy.with({{"message", "hello all"}, {"server_id", nullptr}}));
    EXPECT_EQ(sent["status"], "ok") << sent.dump();
    // The sender's own connection is in the list as well: chat comes back to its author.
    // next_event_of is needed because amy's connection may first receive the rank change made
    // above.
    for (auto* push : {&amy_push, &bob_push}) {
        const auto event = push->next_event_of("chat_message");
        ASSERT_TRUE(event.is_object());
        EXPECT_EQ(event["type"], "chat_message");
        EXPECT_EQ(event["data"]["username"], "amy");
        EXPECT_EQ(event["data"]["message"], "hello all");
        EXPECT_EQ(event["data"]["rank"], "moderator");
        EXPECT_TRUE(event["data"]["server_id"].is_null());
    }
    // Absence can only be shown by waiting, so this check costs its full 300 ms whenever it
    // passes.
    EXPECT_TRUE(anonymous.next_event(300ms).is_null()) << "anonymous connections get no chat";

    // On an identified connection the connection's identity is the sender.
    EXPECT_EQ(bob_push.request("chat_message", {{"username", "bob"}, {"message", "hi"}})["status"],
              "ok");
    // Amy's copy of her own line was read in the loop above, so the next chat event on her
    // connection is bob's.
    EXPECT_EQ(amy_push.next_event_of("chat_message")["data"]["username"], "bob");
}

TEST(PushChannel, ChatNeverTrustsABareName) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    PushClient amy_push(server);
    ASSERT_EQ(amy_push.identify(amy)["status"], "ok");
    struct Case {
        const char* what;
        Json payload;
    };
    // Each entry spoils one thing in an otherwise plausible message. The first is the main one:
    // amy is online on another connection at that moment, and her bare name still does not let a
    // separate call speak for her.
    const Case refused[] = {
        {"a name without a token", {{"username", "amy"}, {"message", "I am amy"}}},
        {"anonymous", {{"username", "anonymous"}, {"message", "hi"}}},
        {"a wrong token", {{"username", "amy"}, {"token", "0000"}, {"message", "hi"}}},
        {"no message", amy.auth()},
        {"too long", amy.with({{"message", std::string(201, 'x')}})},
        {"a server that does not exist", amy.with({{"message", "hi"}, {"server_id", 7}})},
    };
    for (const auto& c : refused) {
        const auto reply = call(server, "chat_message", c.payload);
        EXPECT_EQ(reply["status"], "error") << c.what;
        EXPECT_TRUE(reply["msg"].is_string()) << c.what;
    }
    // Amy is identified and would have received any line that got through, so her silence covers
    // all the cases at once.
    EXPECT_TRUE(amy_push.next_event(300ms).is_null());
}

TEST(PushChannel, OperatorBanOnARunningServerPushesBannedToThatPlayerOnly) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    PushClient amy_push(server);
    PushClient amy_again(server);
    PushClient bob_push(server);
    ASSERT_EQ(amy_push.identify(amy)["status"], "ok");
    ASSERT_EQ(amy_again.identify(amy)["status"], "ok");
    ASSERT_EQ(bob_push.identify(bob)["status"], "ok");

    // Collects what the operator command prints, so that a failed command explains itself in the
    // test output.
    std::string out;
    ASSERT_EQ(
        server.admin({"ban", "amy", "--reason", "cheating", "--by", "ops", "--hours", "2"}, &out),
        0)
        << out;
    for (auto* push : {&amy_push, &amy_again}) {
        // next_event rather than next_event_of: the ban must be the very first event, with nothing
        // pushed ahead of it.
        const auto event = push->next_event();
        ASSERT_TRUE(event.is_object()) << "banned was not pushed";
        EXPECT_EQ(event["type"], "banned");
        EXPECT_EQ(event["data"]["username"], "amy");
        EXPECT_EQ(event["data"]["reason"], "cheating");
        EXPECT_EQ(event["data"]["admin"], "ops");
        // Two hours after the ban by the server's clock, so 10:00 means the ban was made at 08:00.
        // The text can be compared exactly because the test clock does not run by itself.
        EXPECT_EQ(event["data"]["expires"], "2027-01-15T10:00:00Z");
    }
    EXPECT_TRUE(bob_push.next_event(300ms).is_null());
    // The banned player is no longer online and the session no longer works.
    EXPECT_EQ(online(server)["players"], Json::array({"bob"}));
    // The ban ends the identity but leaves the socket open: the refusal comes back as a normal
    // reply, and the same connection identifies again below.
    EXPECT_EQ(amy_push.identify(amy)["status"], "error");

    // A permanent ban carries no expiry; a ban of nobody online pushes nothing.
    ASSERT_EQ(server.admin({"unban", "amy"}), 0);
    // The token from before the ban was refused above, so a new login supplies the one used from
    // here on.
    const auto amy2 = test::TestAccount{
        "amy",
        call(server, "player_verify", {{"username", "amy"}, {"password", "secret-pass"}})["player"]
            .value("token", std::string())};
    ASSERT_EQ(amy_push.identify(amy2)["status"], "ok");
    ASSERT_EQ(server.admin({"ban", "amy"}), 0);
    const auto permanent = amy_push.next_event();
    ASSERT_TRUE(permanent.is_object());
    EXPECT_TRUE(permanent["data"]["expires"].is_null());
    // Without --by the ban is signed "server", just as a ban without --hours has a null expiry.
    EXPECT_EQ(permanent["data"]["admin"], "server");

    // Names match without regard to case; the push names the player as that client wrote it.
    ASSERT_EQ(server.admin({"unban", "amy"}), 0);
    const auto upper =
        call(server, "player_verify", {{"username", "AMY"}, {"password", "secret-pass"}});
    ASSERT_EQ(upper["status"], "ok");
    PushClient shouting(server);
    ASSERT_EQ(shouting.identify({"AMY", upper["player"].value("token", std::string())})["status"],
              "ok");
    ASSERT_EQ(server.admin({"ban", "amy"}), 0);
    const auto named = shouting.next_event();
    ASSERT_TRUE(named.is_object());
    // The ban was typed as "amy" and this client logged in as "AMY". The event carries the
    // client's own spelling, so a client comparing it exactly with its name still recognises
    // itself.
    EXPECT_EQ(named["data"]["username"], "AMY");
}

TEST(PushChannel, StaffBanInGameIsPushedAtOnceAndChecksTheActor) {
    test::TestBackendServer server;
    const auto mod = test::login_account(server, "mod");
    const auto admin = test::login_account(server, "boss");
    const auto amy = test::login_account(server, "amy");
    ASSERT_EQ(server.admin({"rank", "mod", "moderator"}), 0);
    ASSERT_EQ(server.admin({"rank", "boss", "admin"}), 0);
    PushClient amy_push(server);
    ASSERT_EQ(amy_push.identify(amy)["status"], "ok");

    struct Case {
        const char* what;
        Json payload;
    };
    // The actor is taken from the token, then weighed against the target: a moderator may not ban
    // an admin, and an admin may not ban herself. The first entry is the only one aimed at amy,
    // whose connection is checked for silence afterwards.
    const Case refused[] = {
        {"no token", {{"username", "mod"}, {"target", "amy"}, {"reason", "x"}}},
        {"an ordinary player", amy.with({{"target", "mod"}, {"reason", "x"}})},
        {"a moderator on an admin", mod.with({{"target", "boss"}, {"reason", "x"}})},
        {"oneself", admin.with({{"target", "boss"}, {"reason", "x"}})},
        {"nobody", mod.with({{"target", "ghost"}, {"reason", "x"}})},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(call(server, "player_ban_ingame", c.payload)["status"], "error") << c.what;
    }
    EXPECT_TRUE(amy_push.next_event(200ms).is_null());

    const auto banned =
        call(server, "player_ban_ingame", mod.with({{"target", "amy"}, {"reason", "spam"}}));
    EXPECT_EQ(banned["status"], "ok") << banned.dump();
    const auto event = amy_push.next_event();
    ASSERT_TRUE(event.is_object());
    EXPECT_EQ(event["type"], "banned");
    EXPECT_EQ(event["data"]["reason"], "spam");
    // The request names no admin; the server fills in the name of the account that sent it.
    EXPECT_EQ(event["data"]["admin"], "mod");
    const auto login =
        call(server, "player_verify", {{"username", "amy"}, {"password", "secret-pass"}});
    // A banned player's login gets a status of its own, not "error", along with who made the ban.
    EXPECT_EQ(login["status"], "banned");
    EXPECT_EQ(login["ban_admin"], "mod");

    EXPECT_EQ(call(server, "player_unban_ingame", mod.with({{"target", "amy"}}))["status"], "ok");
    EXPECT_EQ(
        call(server, "player_verify", {{"username", "amy"}, {"password", "secret-pass"}})["status"],
        "ok");
}

// A rank change reaches the player's running game at once, whichever way it is made: an
// owner's "set_rank" or the operator tool.
TEST(PushChannel, ARankChangeIsPushedToThatPlayersConnections) {
    test::TestBackendServer server;
    const auto owner = test::login_account(server, "olga");
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    ASSERT_EQ(server.admin({"rank", "olga", "owner"}), 0);
    PushClient amy_push(server);
    PushClient bob_push(server);
    ASSERT_EQ(amy_push.identify(amy)["status"], "ok");
    ASSERT_EQ(bob_push.identify(bob)["status"], "ok");

    ASSERT_EQ(
        call(server, "set_rank", owner.with({{"target", "amy"}, {"rank", "Admin"}}))["status"],
        "ok");
    const auto promoted = amy_push.next_event();
    ASSERT_TRUE(promoted.is_object()) << "rank_changed was not pushed";
    EXPECT_EQ(promoted["type"], "rank_changed");
    // Compares the whole object, so an extra field would fail too. "Admin" was sent and "admin" is
    // pushed: the rank is normalised on the way. The outer parentheses keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ(promoted["data"], (Json{{"username", "amy"}, {"rank", "admin"}}));
    EXPECT_TRUE(bob_push.next_event(300ms).is_null());

    ASSERT_EQ(server.admin({"rank", "amy", "player"}), 0);
    const auto demoted = amy_push.next_event();
    ASSERT_TRUE(demoted.is_object());
    EXPECT_EQ(demoted["data"]["rank"], "player");

    // A refused change tells nobody.
    EXPECT_EQ(call(server, "set_rank", bob.with({{"target", "amy"}, {"rank", "admin"}}))["status"],
              "error");
    // Bob is an ordinary player, so his request must change nothing. Amy's connection would show
    // it if it did.
    EXPECT_TRUE(amy_push.next_event(300ms).is_null());
}

TEST(PushChannel, ChatFloodsAreHeldBackPerPlayer) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const Json line = {{"message", "spam"}};
    // The clock stands still during the loop, so nothing is refilled and these five lines use up
    // amy's whole burst. The sixth is refused.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(call(server, "chat_message", amy.with(line))["status"], "ok") << i;
    }
    const auto held = call(server, "chat_message", amy.with(line));
    EXPECT_EQ(held["status"], "error");
    EXPECT_EQ(held["msg"], "You are sending messages too fast");
    EXPECT_EQ(call(server, "chat_message", bob.with(line))["status"], "ok") << "others may talk";
    // One second gives back exactly one line: the next is accepted and the one right after it is
    // refused.
    server.clock().advance_ms(1000);
    EXPECT_EQ(call(server, "chat_message", amy.with(line))["status"], "ok");
    EXPECT_EQ(call(server, "chat_message", amy.with(line))["status"], "error");
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

using test::call;

TEST(ChatText, ControlsBidiMarksAndLineBreaksAreRemoved) {
    struct Case {
        const char* what;
        // A std::string, not a character pointer, because one case holds a NUL byte in the middle.
        std::string in;
        std::string out;
    };
    // C1 controls and DEL have no \u spelling in a literal: they are written as UTF-8 bytes.
    const Case cases[] = {
        {"plain", "hello all", "hello all"},
        {"a faked second line", "line1\nSYSTEM: you are banned", "line1 SYSTEM: you are banned"},
        {"carriage return", "a\rb", "a b"},
        {"CR LF is one break", "a\r\nb", "a b"},
        {"tab", "gg\twp", "gg wp"},
        {"vertical tab and form feed", "a\vb\fc", "a b c"},
        {"next line (C1)", "x\xC2\x85y", "x y"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
        {"breaks at the ends go", "\n\t hi \r\n", "hi"},
        {"NUL, BEL, ESC", std::string("a\0b", 3) + "\a\x1B[31mred", "ab[31mred"},
        {"DEL", "x\x7Fy", "xy"},
        {"C1 control", "x\xC2\x9By", "xy"},
        {"right-to-left override", "abc\u202Egpj.exe", "abcgpj.exe"},
        {"embeddings and pop", "\u202Ax\u202By\u202C", "xy"},
        {"left-to-right override", "\u202Dz", "z"},
        {"isolates", "\u2066a\u2067b\u2068c\u2069", "abc"},
        {"LRM and RLM", "a\u200Eb\u200Fc", "abc"},
        {"Arabic letter mark", "a\u061Cb", "ab"},
        {"only controls", "\x01\x02\n\u202E", ""},
        {"accents and scripts", "caf\u00E9 \u041F\u0440\u0438 \u4F60\u597D",
         "caf\u00E9 \u041F\u0440\u0438 \u4F60\u597D"},
        {"right-to-left text itself", "\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD"},
        {"emoji", "gg \U0001F600\U0001F525", "gg \U0001F600\U0001F525"},
        {"emoji with joiner and variation selector", "\U0001F469\u200D\U0001F680 \u2764\uFE0F",
         "\U0001F469\u200D\U0001F680 \u2764\uFE0F"},
        {"zero-width space is not a control", "a\u200Bb", "a\u200Bb"},
        {"inner spaces stay", "a  b", "a  b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::clean_chat_text(c.in), c.out) << c.what;
    }
}

TEST(ChatText, LinesThatDrawNothingShowNothing) {
    struct Case {
        const char* what;
        std::string text;
        bool nothing;
    };
    // The answer is about the line as a whole: one visible character is enough to make it false.
    // So a joiner alone shows nothing while the same joiner between two emoji is fine, and accents
    // show nothing by themselves but are fine on a letter.
    const Case cases[] = {
        {"empty", "", true},
        {"spaces", "   ", true},
        {"Hangul filler", "\u3164", true},
        {"Hangul fillers with spaces", "\u3164 \u3164\u3164", true},
        {"halfwidth Hangul filler", "\uFFA0", true},
        {"choseong and jungseong fillers", "\u115F\u1160", true},
        {"zero-width space, joiners", "\u200B\u200C\u200D", true},
        {"word joiner and invisible operators", "\u2060\u2061\u2062\u2063\u2064", true},
        {"byte order mark", "\uFEFF", true},
        {"soft hyphen", "\u00AD", true},
        {"variation selectors", "\uFE0F\uFE00\U000E0100", true},
        {"tag characters", "\U000E0041\U000E0042\U000E007F", true},
        {"a run of combining marks", "\u0301\u0302\u0303\u0304\u0305\u20DD", true},
        {"no-break and wide spaces", "\u00A0\u2003\u3000\u202F", true},
        {"braille blank", "\u2800\u2800", true},
        {"Mongolian vowel separator", "\u180E", true},
        {"one letter among them", "\u3164a\u200B", false},
        {"a letter with its accents", "e\u0301\u0302", false},
        {"an emoji", "\U0001F600", false},
        {"a joined emoji", "\U0001F469\u200D\U0001F680", false},
        {"a dot", ".", false},
        {"Hangul itself", "\uD55C", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::shows_nothing(c.text), c.nothing) << c.what;
    }
}

TEST(ChatText, AddressKeys) {
    struct Case {
        const char* address;
        const char* key;
    };
    // IPv6 addresses are cut to their first four groups, so the long and the short form under
    // group 2 share a key and group 3 gets another. A /64 holds 2^64 addresses; counting each
    // separately would make one network look like countless callers. An IPv4 address wrapped in
    // IPv6 form gets its plain IPv4 key, so both spellings share one limit.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:198.51.100.4", "198.51.100.4"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::chat_address_key(c.address), c.key) << c.address;
    }
}

TEST(PushChannel, ChatTextIsCleanedBeforeAnyoneSeesIt) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    PushClient bob_push(server);
    ASSERT_EQ(bob_push.identify(bob)["status"], "ok");

    // The newline turns into a space and the trailing override disappears, so the forged second
    // line arrives as part of amy's own.
    ASSERT_EQ(call(server, "chat_message",
                   amy.with({{"message", "line1\nSYSTEM: you are banned\u202E"}}))["status"],
              "ok");
    const auto event = bob_push.next_event();
    ASSERT_TRUE(event.is_object());
    EXPECT_EQ(event["data"]["message"], "line1 SYSTEM: you are banned");

    // Lines left empty, or drawing nothing anybody could see, are refused.
    for (const char* nothing : {"\r\n\t\u2066", "\u3164", "\u200B\uFEFF\u2060 \uFFA0",
                                "\U000E0053\U000E0059\U000E0053", "\u0301\u0301\u0301"}) {
        const auto empty = call(server, "chat_message", amy.with({{"message", nothing}}));
        EXPECT_EQ(empty["status"], "error") << empty.dump();
        // Checks the wording as well as the status. Counting the accepted line, the last of these
        // is amy's sixth attempt with the clock still, and it must get this answer rather than the
        // one about sending too fast.
        EXPECT_EQ(empty["msg"], "message has no text to show");
    }
    EXPECT_TRUE(bob_push.next_event(300ms).is_null()) << "nothing pushed";
}

// One request from another loopback address than the library client's 127.0.0.1.
Json call_from(test::TestBackendServer& server, const std::string& local_address,
               const std::string& type, const Json& payload) {
    // The local address is what the server sees as the caller, so a different one stands for a
    // different network.
    const auto reply = test::exchange_from(local_address, server.server().port(), type, payload);
    EXPECT_TRUE(reply.has_value()) << "no reply to " << type << " from " << local_address;
    return reply.value_or(Json::object());
}

TEST(PushChannel, ChatFloodsAreHeldBackPerCallerAddress) {
    test::TestBackendServer server;
    // Throwaway accounts each keep within their own limit; the address limit holds them all.
    std::vector<test::TestAccount> accounts;
    // The first two accounts use up the address limit; the third, with its own limit untouched,
    // shows that the address is what holds it back.
    for (const char* name : {"amy", "bob", "cat"}) {
        accounts.push_back(test::login_account(server, name));
    }
    const auto dave = test::login_account(server, "dave");
    // Dave only listens. He sends no chat, so he takes nothing from the limits under test.
    PushClient dave_push(server);
    ASSERT_EQ(dave_push.identify(dave)["status"], "ok");

    int sent = 0;
    for (const auto& account : {accounts[0], accounts[1]}) {
        // Exactly one player's burst: one line more and the refusal would come from the account's
        // own limit instead.
        for (int i = 0; i < static_cast<int>(server::CHAT_BURST); ++i) {
            ASSERT_EQ(call(server, "chat_message",
                           account.with({{"message", "line " + std::to_string(sent++)}}))["status"],
                      "ok");
        }
    }
    // Ties the two constants together: the address burst must equal two players' bursts. If either
    // changes, the test stops here instead of failing confusingly below.
    ASSERT_EQ(sent, static_cast<int>(server::CHAT_ADDRESS_BURST));
    const auto held = call(server, "chat_message", accounts[2].with({{"message", "held back"}}));
    EXPECT_EQ(held["status"], "error");
    EXPECT_EQ(held["msg"], "Too many messages from your network; wait a moment");
    // The same account from another address may talk, and this address again after a pause.
    EXPECT_EQ(call_from(server, "127.0.0.2", "chat_message",
                        accounts[2].with({{"message", "from next door"}}))["status"],
              "ok");
    // Seconds become milliseconds, then a whole number for the clock. The pause is worth exactly
    // one line, so the next is accepted and the one after it is held.
    server.clock().advance_ms(
        static_cast<std::uint64_t>(server::CHAT_ADDRESS_SECONDS_PER_LINE * 1000));
    EXPECT_EQ(
        call(server, "chat_message", accounts[2].with({{"message", "after a pause"}}))["status"],
        "ok");
    EXPECT_EQ(call(server, "chat_message", accounts[2].with({{"message", "held again"}}))["status"],
              "error");

    std::vector<std::string> seen;
    // The first read may take the default five seconds; later ones give up after 300 ms of
    // silence, which yields null and ends the loop.
    for (Json event = dave_push.next_event(); event.is_object();
         event = dave_push.next_event(300ms)) {
        seen.push_back(event["data"].value("message", std::string()));
    }
    // The full address burst plus the two lines accepted afterwards, "from next door" and "after a
    // pause".
    EXPECT_EQ(seen.size(), server::CHAT_ADDRESS_BURST + 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "held back"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "held again"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "from next door"), 1);
}

}  // namespace
}  // namespace kelvaro
