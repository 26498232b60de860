// How many pushes one player can make the server send to others: the actions that push are
// paced per player, and a lobby's updates are coalesced to the latest state.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lobby_calls.h"
#include "push_test_client.h"
#include "server/lobbies/lobby_limits.h"
#include "server/push_action_limit.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::call;
using test::lobby_call;
using test::PushTestClient;
using test::TestAccount;

const std::string TOO_FAST = server::PUSH_ACTIONS_TOO_FAST;
constexpr int PACE_BURST = 10;  // ServerOptions::push_actions

// Every event waiting on `push`, until none comes for a moment.
int drain(PushTestClient& push) {
    int count = 0;
    while (push.next_event(300ms).is_object()) {
        ++count;
    }
    return count;
}

TEST(PushFloods, FriendRequestChurnIsPacedPerPlayer) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const auto cat = test::login_account(server, "cat");
    PushTestClient bob_push(server);
    bob_push.identify(bob);

    // Refused actions push nothing and cost nothing.
    for (int i = 0; i < 2 * PACE_BURST; ++i) {
        ASSERT_EQ(call(server, "send_friend_request", amy.with({{"target", "nobody"}}))["msg"],
                  "Player not found");
    }
    // Send and cancel as fast as possible: with the clock standing still, the burst and no more.
    auto churn = [&](int actions) {
        int done = 0;
        for (int i = 0; i < actions; ++i) {
            const char* type = i % 2 == 0 ? "send_friend_request" : "cancel_friend_request";
            const auto reply = call(server, type, amy.with({{"target", "bob"}}));
            if (reply["status"] == "ok") {
                ++done;
            } else {
                EXPECT_EQ(reply["msg"], TOO_FAST) << i << " " << reply.dump();
            }
        }
        return done;
    };
    EXPECT_EQ(churn(4 * PACE_BURST), PACE_BURST);
    EXPECT_EQ(drain(bob_push), PACE_BURST) << "one push to bob per action";
    // Another player's own pace is not touched.
    EXPECT_EQ(call(server, "send_friend_request", cat.with({{"target", "bob"}}))["status"], "ok");
    EXPECT_EQ(drain(bob_push), 1);

    // The pace refills at one action every 0.4 s.
    server.clock().advance_ms(2000);
    EXPECT_EQ(churn(4 * PACE_BURST), 5);
    EXPECT_EQ(drain(bob_push), 5);
}

TEST(PushFloods, LobbyActionsSharePacePerPlayer) {
    test::TestBackendServer server;
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");
    const auto id = test::create_lobby(server, amy);
    ASSERT_EQ(lobby_call(server, "join_server", bob, id)["status"], "ok");
    struct Step {
        const char* type;
        Json fields;
    };
    // Bob's join took one place of his burst; ready toggles, a leave and a join take the rest.
    const Step steps[] = {
        {"set_ready", {{"ready", true}}},
        {"set_ready", {{"ready", false}}},
        {"set_ready", {{"ready", true}}},
        {"set_ready", {{"ready", false}}},
        {"set_ready", {{"ready", true}}},
        {"set_ready", {{"ready", false}}},
        {"set_ready", {{"ready", true}}},
        {"leave_lobby", {}},
        {"join_server", {}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(lobby_call(server, step.type, bob, id, step.fields)["status"], "ok") << step.type;
    }
    for (const auto& step : steps) {
        EXPECT_EQ(lobby_call(server, step.type, bob, id, step.fields)["msg"], TOO_FAST)
            << step.type;
    }
    // The leader's start is her own.
    EXPECT_EQ(lobby_call(server, "start_match", amy, id,
                         {{"requestor", "amy"}, {"host", "10.0.0.5"}, {"port", 4000}})["status"],
              "ok");
}

TEST(PushFloods, LobbyUpdatesAreCoalescedToTheLatestState) {
    auto server = test::lobby_test_server();  // no pace: only the coalescing stands
    const auto amy = test::login_account(*server, "amy");
    const auto id = test::create_lobby(*server, amy);
    std::vector<TestAccount> togglers;
    for (const char* name : {"bob", "cat", "dan"}) {
        togglers.push_back(test::login_account(*server, name));
        ASSERT_EQ(lobby_call(*server, "join_server", togglers.back(), id)["status"], "ok");
    }
    PushTestClient amy_push(*server);
    amy_push.identify(amy);
    drain(amy_push);

    constexpr int ROUNDS = 40;
    const auto start = std::chrono::steady_clock::now();
    {
        std::vector<std::jthread> threads;
        for (const auto& account : togglers) {
            threads.emplace_back([&server, &account, id] {
                for (int i = 0; i < ROUNDS; ++i) {
                    for (const bool ready : {true, false}) {
                        lobby_call(*server, "set_ready", account, id, {{"ready", ready}});
                    }
                }
                lobby_call(*server, "set_ready", account, id, {{"ready", true}});
            });
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;

    std::vector<Json> updates;
    for (Json event; (event = amy_push.next_event(500ms)).is_object();) {
        if (event["type"] == "lobby_update") {
            updates.push_back(event);
        }
    }
    // At most one update every interval from the flood's start to the last one it left waiting.
    const auto intervals = elapsed / server::LOBBY_UPDATE_INTERVAL;
    EXPECT_LE(static_cast<long long>(updates.size()), static_cast<long long>(intervals) + 2)
        << updates.size() << " updates in "
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms for "
        << togglers.size() * (2 * ROUNDS + 1) << " changes";
    ASSERT_FALSE(updates.empty());
    // The last one carries the lobby as the flood left it.
    for (const auto& member : updates.back()["data"]["members"]) {
        if (member["username"] != "amy") {
            EXPECT_EQ(member["ready"], true) << member.dump();
        }
    }
}

}  // namespace
}  // namespace kelvaro
