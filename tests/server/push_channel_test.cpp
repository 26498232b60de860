#include <gtest/gtest.h>

#include <memory>

#include "net/websocket_client.h"
#include "server_test_client.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;
using test::TestAccount;

// One long-lived push connection, as the client's listener keeps it.
struct PushClient {
    std::unique_ptr<WebSocketClient> ws;
    int next_id = 0;

    explicit PushClient(test::TestBackendServer& server)
        : ws(WebSocketClient::connect(server.ws_url(), 5s)) {}

    // Sends a request on this connection and returns its reply (pushes before it are skipped).
    Json request(const std::string& type, const Json& payload) {
        const std::string id = "p-" + std::to_string(++next_id);
        ws->send_text(Json{{"id", id}, {"type", type}, {"payload", payload}}.dump());
        for (;;) {
            const auto frame = ws->receive(5s);
            if (frame.status != ReceiveStatus::Message) {
                ADD_FAILURE() << "no reply to " << type;
                return Json::object();
            }
            auto parsed = Json::parse(frame.text, nullptr, false);
            if (parsed.is_object() && parsed.value("id", std::string()) == id) {
                return parsed;
            }
        }
    }
    Json identify(const TestAccount& account) { return request("identify", account.auth()); }

    // The next pushed event (a frame with `type`), or null when none comes within `wait`.
    Json next_event(std::chrono::milliseconds wait = 5s) {
        for (;;) {
            const auto frame = ws->receive(wait);
            if (frame.status != ReceiveStatus::Message) {
                return nullptr;
            }
            auto parsed = Json::parse(frame.text, nullptr, false);
            if (parsed.is_object() && parsed.contains("type") && !parsed.contains("status")) {
                return parsed;
            }
        }
    }
};

Json online(test::TestBackendServer& server) {
    const auto reply = test::get(server, "/online");
    EXPECT_EQ(reply.status, 200);
    return reply.body;
}

TEST(PushChannel, IdentifyNeedsAValidTokenAndDefinesOnline) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    PushClient amy_push(server);
    PushClient stranger(server);
    EXPECT_EQ(online(server)["count"], 0);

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
    EXPECT_EQ(server.server().identified_connections(), 2u);

    // A failed identify drops the earlier identity; a closed connection leaves the set.
    EXPECT_EQ(amy_second.identify({"amy", "bad"})["status"], "error");
    EXPECT_EQ(server.server().identified_connections(), 1u);
    amy_push.ws->close();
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
    for (auto* push : {&amy_push, &bob_push}) {
        const auto event = push->next_event();
        ASSERT_TRUE(event.is_object());
        EXPECT_EQ(event["type"], "chat_message");
        EXPECT_EQ(event["data"]["username"], "amy");
        EXPECT_EQ(event["data"]["message"], "hello all");
        EXPECT_EQ(event["data"]["rank"], "moderator");
        EXPECT_TRUE(event["data"]["server_id"].is_null());
    }
    EXPECT_TRUE(anonymous.next_event(300ms).is_null()) << "anonymous connections get no chat";

    // On an identified connection the connection's identity is the sender.
    EXPECT_EQ(bob_push.request("chat_message", {{"username", "bob"}, {"message", "hi"}})["status"],
              "ok");
    EXPECT_EQ(amy_push.next_event()["data"]["username"], "bob");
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

    std::string out;
    ASSERT_EQ(
        server.admin({"ban", "amy", "--reason", "cheating", "--by", "ops", "--hours", "2"}, &out),
        0)
        << out;
    for (auto* push : {&amy_push, &amy_again}) {
        const auto event = push->next_event();
        ASSERT_TRUE(event.is_object()) << "banned was not pushed";
        EXPECT_EQ(event["type"], "banned");
        EXPECT_EQ(event["data"]["username"], "amy");
        EXPECT_EQ(event["data"]["reason"], "cheating");
        EXPECT_EQ(event["data"]["admin"], "ops");
        EXPECT_EQ(event["data"]["expires"], "2027-01-15T10:00:00Z");
    }
    EXPECT_TRUE(bob_push.next_event(300ms).is_null());
    // The banned player is no longer online and the session no longer works.
    EXPECT_EQ(online(server)["players"], Json::array({"bob"}));
    EXPECT_EQ(amy_push.identify(amy)["status"], "error");

    // A permanent ban carries no expiry; a ban of nobody online pushes nothing.
    ASSERT_EQ(server.admin({"unban", "amy"}), 0);
    const auto amy2 = test::TestAccount{
        "amy",
        call(server, "player_verify", {{"username", "amy"}, {"password", "secret-pass"}})["player"]
            .value("token", std::string())};
    ASSERT_EQ(amy_push.identify(amy2)["status"], "ok");
    ASSERT_EQ(server.admin({"ban", "amy"}), 0);
    const auto permanent = amy_push.next_event();
    ASSERT_TRUE(permanent.is_object());
    EXPECT_TRUE(permanent["data"]["expires"].is_null());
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
    EXPECT_EQ(event["data"]["admin"], "mod");
    const auto login =
        call(server, "player_verify", {{"username", "amy"}, {"password", "secret-pass"}});
    EXPECT_EQ(login["status"], "banned");
    EXPECT_EQ(login["ban_admin"], "mod");

    EXPECT_EQ(call(server, "player_unban_ingame", mod.with({{"target", "amy"}}))["status"], "ok");
    EXPECT_EQ(
        call(server, "player_verify", {{"username", "amy"}, {"password", "secret-pass"}})["status"],
        "ok");
}

TEST(PushChannel, ChatFloodsAreHeldBackPerPlayer) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const Json line = {{"message", "spam"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(call(server, "chat_message", amy.with(line))["status"], "ok") << i;
    }
    const auto held = call(server, "chat_message", amy.with(line));
    EXPECT_EQ(held["status"], "error");
    EXPECT_EQ(held["msg"], "You are sending messages too fast");
    EXPECT_EQ(call(server, "chat_message", bob.with(line))["status"], "ok") << "others may talk";
    server.clock().advance_ms(1000);
    EXPECT_EQ(call(server, "chat_message", amy.with(line))["status"], "ok");
    EXPECT_EQ(call(server, "chat_message", amy.with(line))["status"], "error");
}

}  // namespace
}  // namespace kelvaro
