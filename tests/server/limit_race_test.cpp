// Limits raced by many connections at once, against the real server on a loopback port: each
// request holds its place in a limit before its costly or counted work, so requests that
// arrive together cannot all pass one look at the count.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lobby_calls.h"
#include "server/credentials/login_limits.h"
#include "server/lobbies/lobby_limits.h"
#include "server/social/social_limits.h"
#include "support/ws_requests.h"

namespace kelvaro {
namespace {

using test::call;
using test::lobby_call;
using test::TestAccount;

constexpr int RACERS = 60;

// Runs `request(i)` for i in 0..RACERS-1, each on a connection and thread of its own, all let
// go at once; the replies' `msg` texts with how often each came.
std::map<std::string, int> race(const std::function<Json(int)>& request) {
    std::vector<std::string> msgs(RACERS);
    std::latch start(RACERS);
    {
        std::vector<std::jthread> racers;
        for (int i = 0; i < RACERS; ++i) {
            racers.emplace_back([&, i] {
                start.arrive_and_wait();
                msgs[i] = request(i).value("msg", std::string("(no msg)"));
            });
        }
    }
    std::map<std::string, int> counts;
    for (const auto& msg : msgs) {
        ++counts[msg];
    }
    return counts;
}

std::string shown(const std::map<std::string, int>& counts) {
    std::string text;
    for (const auto& [msg, count] : counts) {
        text += msg + ": " + std::to_string(count) + "; ";
    }
    return text;
}

std::unique_ptr<test::TestBackendServer> racing_server() {
    return test::lobby_test_server([](server::ServerOptions& options) {
        options.worker_threads = 16;  // as many checks at once as the machine allows
        options.login_limits.queue_max_per_address = 64;  // only the failure limits stand
    });
}

TEST(LimitRaces, WrongLobbyPasswordsRacedByManyConnectionsStayWithinTheLimits) {
    const std::string TOO_MANY = "Too many wrong passwords; wait a few seconds";
    struct Case {
        const char* what;
        int accounts;  // the racers guess as accounts i % accounts, all from 127.0.0.1
        int checked;   // wrong passwords actually checked: the clock stands still
    };
    const Case cases[] = {
        {"one account", 1, static_cast<int>(server::LOBBY_WRONG_PASSWORD_BURST)},
        {"ten accounts on one address", 10,
         static_cast<int>(server::LOBBY_WRONG_PASSWORD_ADDRESS_BURST)},
    };
    for (const auto& c : cases) {
        auto server = racing_server();
        const auto owner = test::login_account(*server, "keeper");
        const auto id =
            test::create_lobby(*server, owner, {{"private", true}, {"password", "right-one"}});
        std::vector<TestAccount> guessers;
        for (int i = 0; i < c.accounts; ++i) {
            guessers.push_back(test::login_account(*server, "guesser" + std::to_string(i)));
        }
        // Right passwords give their place back: joining many times costs nothing.
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(lobby_call(*server, "join_server", guessers[0], id,
                                 {{"password", "right-one"}})["msg"],
                      "Joined server")
                << c.what << " " << i;
            ASSERT_EQ(lobby_call(*server, "leave_lobby", guessers[0], id)["status"], "ok");
        }

        const auto counts = race([&](int i) {
            return lobby_call(*server, "join_server", guessers[i % c.accounts], id,
                              {{"password", "wrong-" + std::to_string(i)}});
        });
        EXPECT_EQ(counts.count("Wrong password") ? counts.at("Wrong password") : 0, c.checked)
            << c.what << ": " << shown(counts);
        EXPECT_EQ(counts.count(TOO_MANY) ? counts.at(TOO_MANY) : 0, RACERS - c.checked)
            << c.what << ": " << shown(counts);
    }
}

TEST(LimitRaces, WrongLoginsRacedByManyConnectionsAreCheckedOnlyAsFarAsTheLimits) {
    const std::string BAD_LOGIN = "Invalid username or password";
    struct Case {
        const char* what;
        bool many_addresses;  // each racer from an address of its own, else all from one
        int checked;
    };
    const server::LoginLimits limits;
    const Case cases[] = {
        {"one address", false, static_cast<int>(limits.failures_per_account_address)},
        // The clock stands still: past the free failures every new address waits.
        {"sixty addresses", true, static_cast<int>(limits.failures_per_account)},
    };
    for (const auto& c : cases) {
        auto server = racing_server();
        const auto port = server->server().port();
        test::login_account(*server, "target");
        const auto counts = race([&](int i) {
            const std::string source =
                c.many_addresses ? "127.0.4." + std::to_string(i + 1) : "127.0.0.7";
            return test::call_from(
                source, port, "player_verify",
                {{"username", "target"}, {"password", "guess-" + std::to_string(i)}});
        });
        EXPECT_EQ(counts.count(BAD_LOGIN) ? counts.at(BAD_LOGIN) : 0, c.checked)
            << c.what << ": " << shown(counts);
        // The owner's own address (it signed up and logged in from 127.0.0.1) still gets in.
        EXPECT_EQ(call(*server, "player_verify",
                       {{"username", "target"}, {"password", "secret-pass"}})["status"],
                  "ok")
            << c.what;
    }
}

TEST(LimitRaces, FriendRequestsSentAtOnceStopAtTheWaitingCap) {
    auto server = racing_server();
    const auto sender = test::login_account(*server, "sender");
    const int cap = static_cast<int>(server::MAX_OUTGOING_REQUESTS);
    const int room = 5;  // requests the sender may still send when the race starts
    std::vector<std::string> targets;
    for (int i = 0; i < cap - room + RACERS; ++i) {
        targets.push_back("target" + std::to_string(i));
        test::login_account(*server, targets.back());
    }
    for (int i = 0; i < cap - room; ++i) {
        ASSERT_EQ(
            call(*server, "send_friend_request", sender.with({{"target", targets[i]}}))["status"],
            "ok");
    }
    const auto counts = race([&](int i) {
        return call(*server, "send_friend_request",
                    sender.with({{"target", targets[cap - room + i]}}));
    });
    int sent = 0;
    for (const auto& [msg, count] : counts) {
        sent += msg.rfind("Friend request sent to ", 0) == 0 ? count : 0;
    }
    EXPECT_EQ(sent, room) << shown(counts);
    EXPECT_EQ(counts.count("Too many friend requests waiting for an answer")
                  ? counts.at("Too many friend requests waiting for an answer")
                  : 0,
              RACERS - room)
        << shown(counts);
    const auto listed = call(*server, "get_friend_requests", sender.auth());
    EXPECT_EQ(listed["outgoing"].size(), static_cast<std::size_t>(cap));
}

}  // namespace
}  // namespace kelvaro
