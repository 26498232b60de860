// The login limits end to end: the real server on a loopback port, callers on several
// loopback addresses, the hash workers held by the test where an order has to be seen.
#include "server/credentials/login_limits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "server/credentials/password_hasher.h"
#include "server/storage/database.h"
#include "server/storage/player_store.h"
#include "server_test_client.h"
#include "support/ws_requests.h"

namespace kelvaro {
namespace {

using test::call;
using test::call_from;
using test::RawPeer;
using test::read_json;
using test::send_request;

constexpr const char* BAD_LOGIN = "Invalid username or password";
const std::string BUSY = server::SERVER_BUSY_MSG;

Json credentials(const std::string& username, const std::string& password) {
    return {{"username", username}, {"password", password}, {"hwid", "hw"}};
}

template <typename Condition>
bool eventually(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The queue's counts once nothing waits or runs: a reply goes out from inside its job, a
// moment before the job is counted as finished.
server::HashQueue::Stats settled(server::HashQueue& queue) {
    EXPECT_TRUE(eventually([&] {
        const auto stats = queue.stats();
        return stats.waiting == 0 && stats.running == 0;
    }));
    return queue.stats();
}

// Jobs that keep hash workers until released, queued under a caller of their own.
class HeldWorkers {
  public:
    HeldWorkers(server::HashQueue& queue, int count) : opened_(open_.get_future().share()) {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(queue.submit("held by the test", 0,
                                   [this] {
                                       ++started_;
                                       opened_.wait();
                                   }),
                      server::HashQueue::Admission::Queued);
        }
    }
    ~HeldWorkers() { release(); }
    bool wait_started(int count) {
        return eventually([&] { return started_.load() >= count; });
    }
    void release() {
        if (!released_) {
            released_ = true;
            open_.set_value();
        }
    }

  private:
    std::promise<void> open_;
    std::shared_future<void> opened_;
    std::atomic<int> started_{0};
    bool released_ = false;
};

std::string msg_of(const std::optional<Json>& reply) {
    return reply && reply->is_object() ? reply->value("msg", std::string()) : "(no reply)";
}

TEST(LoginQueue, AFullQueueRefusesAtOnceAsBusy) {
    test::TestBackendServer server([](server::ServerOptions& options) {
        options.hash_workers = 1;
        options.login_limits.queue_max = 3;
        options.login_limits.queue_max_per_address = 2;
    });
    const auto port = server.server().port();
    auto& queue = server.server().hash_queue();
    HeldWorkers held(queue, 1);
    ASSERT_TRUE(held.wait_started(1));

    // One caller asks for five checks: its share of two waits, three are refused at once.
    RawPeer flood;
    ASSERT_TRUE(flood.connect(port, "127.0.0.2"));
    for (int i = 0; i < 5; ++i) {
        send_request(flood, std::to_string(i), "player_verify",
                     credentials("nobody", "wrong-pass"));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(msg_of(read_json(flood)), BUSY);
    }
    ASSERT_TRUE(eventually([&] { return queue.stats().waiting == 2; }));

    // A second caller takes the last place.
    RawPeer second;
    ASSERT_TRUE(second.connect(port, "127.0.0.3"));
    send_request(second, "s", "player_verify", credentials("nobody", "wrong-pass"));
    ASSERT_TRUE(eventually([&] { return queue.stats().waiting == 3; }));
    // A third one, with nothing waiting, takes the place of the first caller's newest check,
    // which is answered as busy then.
    RawPeer third;
    ASSERT_TRUE(third.connect(port, "127.0.0.4"));
    send_request(third, "t", "player_create", credentials("newbie", "long-enough"));
    EXPECT_EQ(msg_of(read_json(flood)), BUSY);
    // One each now: the queue is full for everybody else, sign-ups too.
    EXPECT_EQ(call_from("127.0.0.5", port, "player_create", credentials("other", "long-enough"))
                  .value("msg", ""),
              BUSY);
    EXPECT_EQ(queue.stats().refused, 4u);
    EXPECT_EQ(queue.stats().pushed_out, 1u);

    // The waiting ones get their real answers.
    held.release();
    EXPECT_EQ(msg_of(read_json(flood)), BAD_LOGIN);
    EXPECT_EQ(msg_of(read_json(second)), BAD_LOGIN);
    EXPECT_EQ((*read_json(third))["status"], "ok");
    // The refused sign-up made nothing, and the address may still sign up.
    EXPECT_EQ(call(server, "get_player", {{"username", "other"}})["status"], "error");
    EXPECT_EQ(call_from("127.0.0.5", port, "player_create", credentials("other", "long-enough"))
                  .value("status", ""),
              "ok");
}

TEST(LoginQueue, WorkOfAClosedConnectionIsDroppedUnhashed) {
    test::TestBackendServer server([](server::ServerOptions& options) {
        options.hash_workers = 1;
        options.login_limits.failures_per_account = 3;
    });
    const auto port = server.server().port();
    auto& queue = server.server().hash_queue();
    ASSERT_EQ(call(server, "player_create", credentials("carol", "secret-pass"))["status"], "ok");
    const auto before = settled(queue);

    HeldWorkers held(queue, 1);
    ASSERT_TRUE(held.wait_started(1));
    {
        RawPeer leaving;
        ASSERT_TRUE(leaving.connect(port, "127.0.0.2"));
        for (int i = 0; i < 3; ++i) {
            send_request(leaving, std::to_string(i), "player_verify",
                         credentials("carol", "wrong-pass"));
        }
        send_request(leaving, "new", "player_create", credentials("ghost", "long-enough"));
        ASSERT_TRUE(eventually([&] { return queue.stats().waiting == 4; }));
    }
    ASSERT_TRUE(eventually([&] { return queue.stats().dropped - before.dropped == 4; }));
    EXPECT_EQ(queue.stats().waiting, 0u);
    held.release();
    ASSERT_TRUE(eventually([&] { return queue.stats().finished == before.finished + 1; }));

    // Nothing of it ran: no account, and the three wrong passwords were never counted (three
    // would lock the account). The next login is the only check since the held one.
    EXPECT_EQ(call(server, "get_player", {{"username", "ghost"}})["status"], "error");
    EXPECT_EQ(call(server, "player_verify", credentials("carol", "secret-pass"))["status"], "ok");
    EXPECT_EQ(settled(queue).finished, before.finished + 2);
}

TEST(LoginQueue, AFloodFromOneAddressDoesNotHoldUpAnotherCaller) {
    test::TestBackendServer server([](server::ServerOptions& options) {
        options.hash_workers = 1;
        // Only the queue is under test here.
        options.login_limits.failures_per_account = 1000;
        options.login_limits.failures_per_address = 1000;
    });
    const auto port = server.server().port();
    auto& queue = server.server().hash_queue();
    ASSERT_EQ(call(server, "player_create", credentials("real", "real-password"))["status"], "ok");

    HeldWorkers first(queue, 1);
    ASSERT_TRUE(first.wait_started(1));
    // 16 requests in flight from one address: its share (4) waits, the rest is refused.
    RawPeer flood;
    ASSERT_TRUE(flood.connect(port, "127.0.0.2"));
    for (int i = 0; i < 16; ++i) {
        send_request(flood, std::to_string(i), "player_verify", credentials("real", "wrong-pass"));
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(msg_of(read_json(flood)), BUSY);
    }
    ASSERT_TRUE(eventually([&] { return queue.stats().waiting == 4; }));

    // The real player comes after all of it, and a second held job after the player.
    RawPeer player;
    ASSERT_TRUE(player.connect(port, "127.0.0.1"));
    send_request(player, "me", "player_verify", credentials("real", "real-password"));
    ASSERT_TRUE(eventually([&] { return queue.stats().waiting == 5; }));
    HeldWorkers second(queue, 1);
    first.release();
    ASSERT_TRUE(second.wait_started(1));

    // In turn: one of the flood, the player, the held job. The player is in, while three of the
    // flood's checks still wait.
    const auto reply = read_json(player);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["status"], "ok");
    EXPECT_EQ((*reply)["id"], "me");
    EXPECT_EQ(queue.stats().waiting, 3u);
    second.release();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(msg_of(read_json(flood)), BAD_LOGIN);
    }
}

TEST(LoginQueue, AnAddressWithFailedLoginsWaitsBehindTheOthers) {
    test::TestBackendServer server([](server::ServerOptions& options) {
        options.hash_workers = 1;
        options.login_limits.queue_max = 4;
    });
    const auto port = server.server().port();
    auto& queue = server.server().hash_queue();
    ASSERT_EQ(call(server, "player_create", credentials("real", "real-password"))["status"], "ok");
    // One failure makes 127.0.0.2 doubtful for the window.
    ASSERT_EQ(call_from("127.0.0.2", port, "player_verify", credentials("guess", "wrong-pass"))
                  .value("msg", ""),
              BAD_LOGIN);

    HeldWorkers first(queue, 1);
    ASSERT_TRUE(first.wait_started(1));
    RawPeer flood;
    ASSERT_TRUE(flood.connect(port, "127.0.0.2"));
    for (int i = 0; i < 4; ++i) {
        send_request(flood, std::to_string(i), "player_verify",
                     credentials("guess" + std::to_string(i), "wrong-pass"));
    }
    ASSERT_TRUE(eventually([&] { return queue.stats().waiting == 4; }));

    // The queue is full of the doubtful address: the player takes the place of its newest check,
    // and so does a second held job after the player.
    RawPeer player;
    ASSERT_TRUE(player.connect(port, "127.0.0.1"));
    send_request(player, "me", "player_verify", credentials("real", "real-password"));
    EXPECT_EQ(msg_of(read_json(flood)), BUSY);
    HeldWorkers second(queue, 1);
    EXPECT_EQ(msg_of(read_json(flood)), BUSY);
    EXPECT_EQ(queue.stats().pushed_out, 2u);

    // Good standing first: the player, then the held job, while the flood's two still wait.
    first.release();
    ASSERT_TRUE(second.wait_started(1));
    const auto reply = read_json(player);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["status"], "ok");
    EXPECT_EQ(queue.stats().waiting, 2u);
    second.release();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(msg_of(read_json(flood)), BAD_LOGIN);
    }
}

TEST(LoginThrottling, FailuresLockOutTheirAddressSlowNewOnesAndLetTheOwnersAddressIn) {
    test::TestBackendServer server;
    const auto port = server.server().port();
    auto& queue = server.server().hash_queue();
    ASSERT_EQ(call(server, "player_create", credentials("carol", "secret-pass"))["status"], "ok");
    auto verify_from = [&](const char* source, const char* name, const char* password) {
        return call_from(source, port, "player_verify", credentials(name, password));
    };

    // Carol plays from .2; four wrong there, then right: that address's count starts again.
    EXPECT_EQ(verify_from("127.0.0.2", "carol", "secret-pass")["status"], "ok");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(verify_from("127.0.0.2", "carol", "wrong-pass")["msg"], BAD_LOGIN);
    }
    EXPECT_EQ(verify_from("127.0.0.2", "carol", "secret-pass")["status"], "ok");
    // Somebody else tries five passwords from .3.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(verify_from("127.0.0.3", "carol", "wrong-pass")["msg"], BAD_LOGIN);
    }

    // .3 is locked out of the account in any letter case, refused without hashing.
    const std::string locked =
        "Too many failed logins for this account from this address; try again in 10 minutes";
    const auto hashed = settled(queue).finished;
    EXPECT_EQ(verify_from("127.0.0.3", "carol", "secret-pass"),
              (Json{{"id", "1"}, {"status", "error"}, {"msg", locked}}));
    EXPECT_EQ(verify_from("127.0.0.3", "CAROL", "secret-pass")["msg"], locked);
    // A new address waits a little after the latest failure, without hashing either.
    EXPECT_EQ(verify_from("127.0.0.4", "carol", "secret-pass")["msg"],
              "Too many failed logins for this account; try again in 15 seconds");
    EXPECT_EQ(settled(queue).finished, hashed);
    // Carol's own address is not held up at all.
    EXPECT_EQ(verify_from("127.0.0.2", "carol", "secret-pass")["status"], "ok");
    server.clock().advance_ms(15'000);
    EXPECT_EQ(verify_from("127.0.0.4", "carol", "secret-pass")["status"], "ok");

    // A name nobody has reads exactly the same.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(verify_from("127.0.0.5", "nobody", "wrong-pass")["msg"], BAD_LOGIN);
    }
    EXPECT_EQ(verify_from("127.0.0.5", "nobody", "wrong-pass")["msg"], locked);

    server.clock().advance_ms(5 * 60'000);
    EXPECT_EQ(verify_from("127.0.0.3", "carol", "secret-pass")["msg"],
              "Too many failed logins for this account from this address; try again in 5 minutes");
    server.clock().advance_ms(5 * 60'000);
    EXPECT_EQ(verify_from("127.0.0.3", "carol", "secret-pass")["status"], "ok");
}

TEST(LoginThrottling, FailedLoginsFromOneAddressLockThatAddress) {
    test::TestBackendServer server;
    const auto port = server.server().port();
    for (const char* name : {"dora", "erin"}) {
        ASSERT_EQ(call(server, "player_create", credentials(name, "secret-pass"))["status"], "ok");
    }
    auto verify_from = [&](const char* source, const std::string& name, const char* password) {
        return call_from(source, port, "player_verify", credentials(name, password));
    };
    // Ten failures for ten names, with a success in between that does not clear them.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(verify_from("127.0.0.2", "guess" + std::to_string(i), "wrong-pass")["msg"],
                  BAD_LOGIN);
        if (i == 4) {
            EXPECT_EQ(verify_from("127.0.0.2", "dora", "secret-pass")["status"], "ok");
        }
    }
    EXPECT_EQ(verify_from("127.0.0.2", "erin", "secret-pass")["msg"],
              "Too many failed logins from this address; try again in 10 minutes");
    EXPECT_EQ(verify_from("127.0.0.3", "erin", "secret-pass")["status"], "ok");
    server.clock().advance_ms(10 * 60'000);
    EXPECT_EQ(verify_from("127.0.0.2", "erin", "secret-pass")["status"], "ok");
}

TEST(SignUpLimit, FiveNewAccountsPerAddressAnHour) {
    test::TestBackendServer server;
    const auto port = server.server().port();
    auto create_from = [&](const char* source, const std::string& name, const char* password) {
        return call_from(source, port, "player_create", credentials(name, password));
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(create_from("127.0.0.2", "new" + std::to_string(i), "long-enough")["status"],
                  "ok");
        // Refusals for other reasons do not count.
        EXPECT_EQ(create_from("127.0.0.2", "new" + std::to_string(i), "long-enough")["status"],
                  "error");
        EXPECT_EQ(create_from("127.0.0.2", "short" + std::to_string(i), "short")["status"],
                  "error");
    }
    EXPECT_EQ(create_from("127.0.0.2", "new5", "long-enough")["msg"],
              "Too many new accounts from this address; try again in 60 minutes");
    EXPECT_EQ(call(server, "get_player", {{"username", "new5"}})["status"], "error");
    EXPECT_EQ(create_from("127.0.0.3", "new5", "long-enough")["status"], "ok");
    server.clock().advance_ms(60 * 60'000);
    EXPECT_EQ(create_from("127.0.0.2", "new6", "long-enough")["status"], "ok");
}

TEST(PlayerCreate, NewPasswordsNeedEightCharactersOldOnesStillWork) {
    test::TestBackendServer server(
        [](server::ServerOptions& options) { options.login_limits.signups_per_address = 100; });
    struct Case {
        std::string password;
        const char* msg;  // null: created
    };
    const char* short_msg = "Password must be at least 8 characters";
    const Case cases[] = {
        {"seven77", short_msg},
        {"eight888", nullptr},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", short_msg},  // 7 x ä
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", nullptr},
        {std::string(128, 'p'), nullptr},
        {std::string(129, 'p'), "password is too long (at most 128 characters)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "user" + std::to_string(n++);
        const auto reply = call(server, "player_create", credentials(name, c.password));
        EXPECT_EQ(reply["status"], c.msg ? "error" : "ok") << c.password;
        if (c.msg) {
            EXPECT_EQ(reply["msg"], c.msg);
            EXPECT_EQ(call(server, "get_player", {{"username", name}})["status"], "error");
        } else {
            EXPECT_EQ(call(server, "player_verify", credentials(name, c.password))["status"], "ok");
        }
    }

    // An account made before the rule, with a short password, still logs in.
    {
        server::Database database(server::database_path(server.data_dir()));
        server::PlayerStore players(database);
        server::PasswordHasher hasher(server::PasswordLimits::minimum(), 1);
        ASSERT_TRUE(players.create("oldtimer", hasher.hash("pw"), "", 1'700'000'000.0));
    }
    EXPECT_EQ(call(server, "player_verify", credentials("oldtimer", "pw"))["status"], "ok");
}

TEST(LoginFrames, OversizedLoginFramesAreRefusedBeforeParsing) {
    test::TestBackendServer server;
    const auto port = server.server().port();
    RawPeer client;
    ASSERT_TRUE(client.connect(port, "127.0.0.2"));
    for (const char* type : {"player_verify", "player_create"}) {
        // The frame breaks off inside the password: refused for its size, not as bad JSON, so
        // it was never parsed as a whole. The id is still echoed.
        const std::string frame = std::string(R"({"id":"big","type":")") + type +
                                  R"(","payload":{"username":"carol","password":")" +
                                  std::string(9000, 'x');
        ASSERT_TRUE(client.send_text(frame));
        EXPECT_EQ(read_json(client), (Json{{"id", "big"},
                                           {"status", "error"},
                                           {"msg", std::string("request too large (") + type +
                                                       " takes at most 8192 bytes)"}}));
    }
    // The bound is on the frame: blanks count, whatever the fields hold.
    const std::string fields = R"({"id":"pad","type":"player_verify","payload":{"username":)"
                               R"("carol","password":"wrong-pass"}})";
    ASSERT_TRUE(client.send_text(fields + std::string(8192 - fields.size(), ' ')));
    EXPECT_EQ(msg_of(read_json(client)), BAD_LOGIN);
    ASSERT_TRUE(client.send_text(fields + std::string(8193 - fields.size(), ' ')));
    EXPECT_EQ(msg_of(read_json(client)),
              "request too large (player_verify takes at most 8192 bytes)");
    EXPECT_EQ(settled(server.server().hash_queue()).finished, 1u);
}

}  // namespace
}  // namespace kelvaro
