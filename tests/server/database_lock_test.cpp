// The server's hold on its database while other processes use it: the operator tool and plain
// readers beside a server under write load, then a SIGKILL and a restart.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "backend/ws_rpc_request.h"
#include "net/http_client.h"
#include "server/data_folder_lock.h"
#include "server/storage/file_lock_holders.h"
#include "support/server_child.h"
#include "support/soak_rounds.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// Rounds of load, operator commands and a kill; KELVARO_DATABASE_LOCK_ROUNDS asks for more
// (the soak run by hand).
int round_count() {
    return test::rounds_asked("KELVARO_DATABASE_LOCK_ROUNDS", 2);
}

// The writers sign up as fast as they can from one address and the checks log in over and over, so
// the per-address limits have to be out of reach. The `min` password cost keeps each of those
// calls short.
test::ServerChildOptions generous_limits() {
    test::ServerChildOptions options;
    options.args = {
        "--password-cost", "min", "--signups-per-address", "1000000", "--failed-logins-per-address",
        "1000000"};
    return options;
}

bool is_ok(const std::optional<Json>& reply) {
    return reply && reply->value("status", "") == "ok";
}

std::filesystem::path database_of(const std::filesystem::path& data) {
    return data / "kelvaro.sqlite3";
}

// Asked as another process would ask before it writes: who holds a lock on the database file.
// The descriptor is this process's only one on the file, so closing it drops nothing.
pid_t lock_owner_seen_by_fcntl(const std::filesystem::path& database) {
    const int fd = ::open(database.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct flock probe {};
    // Asking for a write lock makes read locks conflict as well, so a holder that only reads is
    // reported too.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;  // the whole file, SQLite's lock bytes among it
    // `F_GETLK` takes no lock, so a read-only descriptor will do. On a conflict the kernel fills
    // `probe` with a holder's type and pid; without one it sets `l_type` to `F_UNLCK`.
    const int result = ::fcntl(fd, F_GETLK, &probe);
    ::close(fd);
    // 0 means no conflicting lock, or that the query failed; the -1 above means the file could not
    // be opened. Neither equals a server's pid, so callers compare with that.
    return result == 0 && probe.l_type != F_UNLCK ? probe.l_pid : 0;
}

// The server's descriptors that point at database files unlinked under it.
std::vector<std::string> deleted_database_files(pid_t pid) {
    std::vector<std::string> deleted;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor may close between the listing and this read; the link then gives an empty
        // path, which matches nothing.
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
        // The name match also covers files whose names extend it, such as SQLite's `-wal` and
        // `-shm`. Linux appends " (deleted)" to the link target of an open file that was unlinked.
        if (target.find("kelvaro.sqlite3") != std::string::npos &&
            target.find("(deleted)") != std::string::npos) {
            deleted.push_back(target);
        }
    }
    return deleted;
}

// A plain reader, as the sqlite3 shell or a backup script reads: opens, reads, closes.
std::int64_t count_players_from_outside(const std::filesystem::path& database) {
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    // Waits up to 5 s for a lock instead of failing at once when the server is writing.
    db.setBusyTimeout(5000);
    return db.execAndGet("SELECT COUNT(*) FROM players").getInt64();
}

struct AdminResult {
    int code = -1;
    std::vector<std::string> lines;
};

// `kelvaro-server admin --data DATA args...` as its own process, to its end.
AdminResult admin(const std::filesystem::path& data, std::vector<std::string> args) {
    args.insert(args.begin(), {"admin", "--data", data.string()});
    test::ChildOptions options;
    options.log_on_output = true;
    test::ChildProcess program(test::built_server_program().string(), args, options);
    AdminResult result;
    for (std::string line = program.read_line(20s); !line.empty(); line = program.read_line(20s)) {
        result.lines.push_back(line);
    }
    result.code = program.wait_exit(20s);
    return result;
}

// `ASSERT_EQ` leaves only this helper, not its caller: after a failed command the caller's next
// lines still run, and the test itself stops at its `HasFatalFailure()` check.
void run_admin(const std::filesystem::path& data, const std::vector<std::string>& args) {
    const AdminResult result = admin(data, args);
    ASSERT_EQ(result.code, 0) << args[0] << ": " << testing::PrintToString(result.lines);
}

// What the operator commands have set so far: what the running server must serve at once,
// and the restarted one after a kill.
struct OperatorState {
    std::string announcement;
    std::string credits;
    std::string map_event_key;
    // Starts from the balance the server reports before the first round, then grows by 7 a round.
    std::int64_t rich_coins = 0;
    std::string staffer_rank = "player";
    std::vector<std::string> redeemed_codes;  // added, then redeemed by "redeemer"
    std::vector<std::string> expired_codes;
    std::vector<std::string> removed_codes;
    std::vector<std::string> banned;  // still banned
    std::vector<std::string> open_polls;
    std::vector<std::string> closed_polls;
};

// What the load had acknowledged: each must survive the kill.
struct Acknowledged {
    // Guards `accounts` and `about`, which the writer threads fill and the test thread reads.
    std::mutex mutex;
    std::vector<std::string> accounts;
    std::int64_t about = 0;  // keeper's last acknowledged About Me ("about N")
};

class Backend {
  public:
    // Keeps a reference, so the server must outlive it. The URLs are asked for anew in each call,
    // which lets one `Backend` go on after a restart.
    explicit Backend(test::ServerChild& server) : server_(server) {}

    std::string ws() const { return server_.ws_url(); }
    std::string http() const { return server_.http_url(); }

    std::optional<Json> call(const std::string& type, const Json& payload) const {
        return ws_rpc_request(ws(), type, payload, 5);
    }
    std::string login(const std::string& name) const {
        const auto reply = call("player_verify", credentials(name));
        return is_ok(reply) ? (*reply)["player"].value("token", "") : "";
    }
    std::string login_status(const std::string& name) const {
        const auto reply = call("player_verify", credentials(name));
        return reply ? reply->value("status", "") : "no reply";
    }
    bool create(const std::string& name) const {
        return is_ok(call("player_create", credentials(name)));
    }
    // The password is derived from the name, so accounts can be logged in to later, also after a
    // restart, without storing anything.
    static Json credentials(const std::string& name) {
        return {{"username", name}, {"password", "password-" + name}, {"hwid", "h"}};
    }
    Json get_json(const std::string& path, const QueryParams& query = {}) const {
        const HttpResponse response = http_get(http(), path, query);
        return Json::parse(response.body, nullptr, false);
    }
    // Always redeems as `redeemer`, with a fresh login. The result is `ok` or the server's own
    // message, so callers can tell expired, used and unknown codes apart.
    std::string redeem(const std::string& code) const {
        const auto reply =
            call("redeem_code",
                 {{"username", "redeemer"}, {"token", login("redeemer")}, {"code", code}});
        if (!reply) {
            return "no reply";
        }
        return is_ok(reply) ? "ok" : reply->value("msg", "");
    }
    std::vector<std::string> open_poll_ids() const {
        std::vector<std::string> ids;
        const Json reply = get_json("/polls");
        for (const auto& poll : reply["polls"]) {
            ids.push_back(poll.value("id", ""));
        }
        return ids;
    }

  private:
    test::ServerChild& server_;
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every operator change so far, as the server serves it.
void expect_operator_state(const Backend& backend, const OperatorState& state,
                           const std::string& when) {
    SCOPED_TRACE(when);
    EXPECT_EQ((*backend.call("get_maintenance", nullptr))["data"]["maintenance"], false);
    EXPECT_EQ((*backend.call("get_announcement", nullptr)).value("message", ""),
              state.announcement);
    EXPECT_EQ((*backend.call("get_credits_public", nullptr)).value("credits", ""), state.credits);
    const Json events = backend.get_json("/map-events", {{"map", "lockmap"}})["events"];
    // Exactly one, though each round sets an event: the command replaces the map's list.
    // `ASSERT_TRUE` also keeps `events[0]` from being read on an empty one.
    ASSERT_TRUE(events.is_array() && events.size() == 1) << events.dump();
    EXPECT_EQ(events[0].value("key", ""), state.map_event_key);
    const Json coins = backend.get_json("/api/coins/rich", {{"token", backend.login("rich")}});
    EXPECT_EQ(coins.value("coins", std::int64_t{-1}), state.rich_coins) << coins.dump();
    const auto staffer = backend.call("get_player", {{"username", "staffer"}});
    EXPECT_EQ((*staffer)["player"].value("rank", ""), state.staffer_rank);
    // A second try must be refused: an `ok` would mean the kill had undone the redemption.
    for (const auto& code : state.redeemed_codes) {
        EXPECT_EQ(backend.redeem(code), "This code has already been redeemed.") << code;
    }
    for (const auto& code : state.expired_codes) {
        EXPECT_EQ(backend.redeem(code), "This code has expired.") << code;
    }
    for (const auto& code : state.removed_codes) {
        EXPECT_EQ(backend.redeem(code), "Invalid code.") << code;
    }
    for (const auto& name : state.banned) {
        EXPECT_EQ(backend.login_status(name), "banned") << name;
    }
    EXPECT_FALSE(backend.login("villain").empty()) << "villain's ban was lifted";
    const auto polls = backend.open_poll_ids();
    for (const auto& id : state.open_polls) {
        EXPECT_TRUE(contains(polls, id)) << "poll " << id;
    }
    for (const auto& id : state.closed_polls) {
        EXPECT_FALSE(contains(polls, id)) << "poll " << id;
    }
}

// One pass over the operator commands against a running server. `run` writes each expected value
// into the shared `state`, which outlives the round, so `expect_operator_state` can ask for all of
// it after the restart.
class OperatorRound {
  public:
    OperatorRound(const std::filesystem::path& data, test::ServerChild& server,
                  OperatorState& state, int round)
        : data_(data),
          server_(server),
          backend_(server),
          state_(state),
          r_(std::to_string(round)) {}

    // Every writing operator command once, each checked in the running server at once, with
    // the server's lock checked after each and a plain reader beside them.
    void run() {
        step({"maintenance", "on"}, [&] {
            EXPECT_EQ((*backend_.call("get_maintenance", nullptr))["data"]["maintenance"], true);
        });
        step({"maintenance", "off"}, [&] {
            EXPECT_EQ((*backend_.call("get_maintenance", nullptr))["data"]["maintenance"], false);
        });
        state_.announcement = "round " + r_;
        step({"announcement", state_.announcement}, [&] {
            EXPECT_EQ((*backend_.call("get_announcement", nullptr)).value("message", ""),
                      state_.announcement);
        });
        state_.credits = "credits of round " + r_;
        test::write_file(data_.parent_path() / "credits.txt", state_.credits);
        step({"credits", (data_.parent_path() / "credits.txt").string()}, [&] {
            EXPECT_EQ((*backend_.call("get_credits_public", nullptr)).value("credits", ""),
                      state_.credits);
        });
        state_.map_event_key = "event" + r_;
        test::write_file(data_.parent_path() / "events.json",
                         Json::array({{{"type", "modifier"},
                                       {"key", state_.map_event_key},
                                       {"detailsType", "number"},
                                       {"value", 2},
                                       {"default", 1}}})
                             .dump());
        step({"map-events", "lockmap", (data_.parent_path() / "events.json").string()}, [&] {
            const Json events = backend_.get_json("/map-events", {{"map", "lockmap"}})["events"];
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].value("key", ""), state_.map_event_key);
        });
        // Raised before the command runs, since the check inside `step` compares with the new
        // total.
        state_.rich_coins += 7;
        step({"coins", "rich", "+7"}, [&] {
            const Json coins =
                backend_.get_json("/api/coins/rich", {{"token", backend_.login("rich")}});
            EXPECT_EQ(coins.value("coins", std::int64_t{-1}), state_.rich_coins);
        });
        const std::vector<std::string> ranks{"moderator", "admin", "developer"};
        // Changes each round, so a stale rank is noticed: round 0 gives 0 % 3 = 0, `moderator`,
        // round 1 `admin`, round 2 `developer`, round 3 `moderator` again.
        state_.staffer_rank = ranks[static_cast<std::size_t>(std::stoi(r_)) % ranks.size()];
        step({"rank", "staffer", state_.staffer_rank}, [&] {
            const auto player = backend_.call("get_player", {{"username", "staffer"}});
            EXPECT_EQ((*player)["player"].value("rank", ""), state_.staffer_rank);
        });
        codes();
        bans();
        polls();
    }

  private:
    // Each code takes one path: used, expired, expired and revived, or removed. Commands that only
    // prepare a code go through `run_admin`; the one under test goes through `step`, which adds
    // the server and lock checks. Names end in the round number, as in `KEEP0`, so rounds do not
    // clash.
    void codes() {
        const std::string kept = "KEEP" + r_;
        step({"codes", "add", kept, "--coins", "1"},
             [&] { EXPECT_EQ(backend_.redeem(kept), "ok"); });
        state_.redeemed_codes.push_back(kept);
        const std::string old = "OLD" + r_;
        run_admin(data_, {"codes", "add", old, "--coins", "1"});
        step({"codes", "expire", old},
             [&] { EXPECT_EQ(backend_.redeem(old), "This code has expired."); });
        state_.expired_codes.push_back(old);
        const std::string revived = "REV" + r_;
        run_admin(data_, {"codes", "add", revived, "--coins", "1"});
        run_admin(data_, {"codes", "expire", revived});
        step({"codes", "revive", revived}, [&] { EXPECT_EQ(backend_.redeem(revived), "ok"); });
        state_.redeemed_codes.push_back(revived);
        const std::string gone = "GONE" + r_;
        run_admin(data_, {"codes", "add", gone, "--coins", "1"});
        step({"codes", "remove", gone}, [&] { EXPECT_EQ(backend_.redeem(gone), "Invalid code."); });
        state_.removed_codes.push_back(gone);
    }

    void bans() {
        const std::string outlaw = "outlaw" + r_;
        ASSERT_TRUE(backend_.create(outlaw));
        step({"ban", outlaw, "--reason", "lock test"},
             [&] { EXPECT_EQ(backend_.login_status(outlaw), "banned"); });
        state_.banned.push_back(outlaw);
        // `villain` is banned and freed in each round, so it must be able to log in afterwards;
        // the `outlaw` accounts stay banned.
        step({"ban", "villain"}, [&] { EXPECT_EQ(backend_.login_status("villain"), "banned"); });
        step({"unban", "villain"}, [&] { EXPECT_EQ(backend_.login_status("villain"), "ok"); });
    }

    // One poll stays open per round and the one before it closes (the list shows 20).
    void polls() {
        const std::string made = create_poll();
        ASSERT_FALSE(made.empty());
        state_.open_polls.push_back(made);
        // Round 0 has just one open poll, A, so a second, B, is made to be closed and A stays.
        // Round 1 adds C and closes A, the front, leaving C.
        const std::string closing =
            state_.open_polls.size() > 1 ? state_.open_polls.front() : create_poll();
        ASSERT_FALSE(closing.empty());
        step({"polls", "close", closing}, [&] {
            EXPECT_FALSE(contains(backend_.open_poll_ids(), closing)) << "poll " << closing;
        });
        std::erase(state_.open_polls, closing);
        state_.closed_polls.push_back(closing);
    }

    // The new poll's id, once the running server lists it; empty when it was not made.
    std::string create_poll() {
        const AdminResult made =
            admin(data_, {"polls", "create", "Question " + r_, "never", "Yes", "No"});
        std::smatch match;
        // The `empty()` test has to come before `back()`. `match` points into the last string of
        // `made.lines`, so `made` must live until the id is copied out.
        if (made.code != 0 || made.lines.empty() ||
            !std::regex_search(made.lines.back(), match, std::regex("poll (\\S+) created"))) {
            // `ASSERT` macros need a `void` function; this one returns a string, hence
            // `ADD_FAILURE` and an explicit return.
            ADD_FAILURE() << "polls create: " << testing::PrintToString(made.lines);
            return "";
        }
        const std::string id = match[1].str();
        EXPECT_TRUE(contains(backend_.open_poll_ids(), id)) << "poll " << id;
        after_command("polls create");
        return id;
    }

    // Order matters: the command ends first, then the running server is asked for the new value
    // with no restart between, then the lock is examined.
    template <typename Check>
    void step(const std::vector<std::string>& command, Check check) {
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
        run_admin(data_, command);
        check();
        after_command(command[0]);
    }

    // The server still holds its lock and its live files, also with a reader beside it.
    void after_command(const std::string& what) {
        SCOPED_TRACE("after " + what);
        EXPECT_EQ(lock_owner_seen_by_fcntl(database_of(data_)), server_.pid());
        EXPECT_GT(count_players_from_outside(database_of(data_)), 0);
        // Asked again because the reader has opened and closed the database in between. In WAL
        // mode the last SQLite connection to close removes the log; if the server's locks were
        // gone, an outside process could take itself for the last one and unlink files the server
        // still uses.
        EXPECT_EQ(lock_owner_seen_by_fcntl(database_of(data_)), server_.pid());
        EXPECT_EQ(deleted_database_files(server_.pid()), std::vector<std::string>{});
    }

    std::filesystem::path data_;
    test::ServerChild& server_;
    Backend backend_;
    OperatorState& state_;
    std::string r_;
};

// Sign-ups and About Me writes, as fast as the server answers them, until the server dies.
// Each writer stops when its thread is asked to (also when a failed check leaves the test).
std::vector<std::jthread> start_writers(const Backend& backend, const std::string& keeper_token,
                                        Acknowledged& acked, int round) {
    std::vector<std::jthread> writers;
    for (int w = 0; w < 2; ++w) {
        // `w` and `round` are copied, since both end before the threads do; `backend` and `acked`
        // are held by reference and must outlive the returned threads.
        writers.emplace_back([&, w, round](std::stop_token stop) {
            for (int i = 0; !stop.stop_requested(); ++i) {
                // Unique over rounds, writers and tries: round 0, writer 1, sixth try is `r0w1n5`.
                const std::string name =
                    "r" + std::to_string(round) + "w" + std::to_string(w) + "n" + std::to_string(i);
                try {
                    // Only a confirmed sign-up is noted. One that the kill cuts off before its
                    // reply may or may not be stored, and nothing is claimed about it.
                    if (backend.create(name)) {
                        std::lock_guard lock(acked.mutex);
                        acked.accounts.push_back(name);
                    }
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
            }
        });
    }
    writers.emplace_back([&, keeper_token](std::stop_token stop) {
        std::int64_t next = 0;
        {
            std::lock_guard lock(acked.mutex);
            // Goes on from the last acknowledged number, so the acknowledged value never falls
            // from one round to the next.
            next = acked.about;
        }
        while (!stop.stop_requested()) {
            ++next;
            try {
                const auto reply =
                    backend.call("update_about", {{"username", "keeper"},
                                                  {"token", keeper_token},
                                                  {"about", "about " + std::to_string(next)}});
                if (is_ok(reply)) {
                    std::lock_guard lock(acked.mutex);
                    acked.about = next;
                }
            } catch (const std::exception&) {
                return;
            }
        }
    });
    return writers;
}

// Each round runs writers and operator commands side by side, kills the server, checks the file,
// restarts on the same folder and asks for everything that was acknowledged. `writers` is declared
// inside the loop, after the objects its threads use, so leaving early stops and joins them first.
TEST(DatabaseLock, OperatorToolAndReadersBesideAWritingServerLoseNothingOverASigkill) {
    test::TempDir root;
    const auto data = root.path() / "data";
    test::ServerChild server(data, generous_limits());
    ASSERT_TRUE(server.up()) << testing::PrintToString(server.process().lines());
    Backend backend(server);
    for (const char* name : {"keeper", "rich", "staffer", "redeemer", "villain"}) {
        ASSERT_TRUE(backend.create(name)) << name;
    }
    OperatorState state;
    state.rich_coins = backend.get_json("/api/coins/rich", {{"token", backend.login("rich")}})
                           .value("coins", std::int64_t{0});
    Acknowledged acked;
    std::size_t checked_accounts = 0;
    const int rounds = round_count();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string keeper_token = backend.login("keeper");
        ASSERT_FALSE(keeper_token.empty());
        auto writers = start_writers(backend, keeper_token, acked, round);

        OperatorRound(data, server, state, round).run();
        // Failed `ASSERT`s in the helpers only ended those helpers; this is where the test stops.
        if (HasFatalFailure()) {
            return;
        }
        std::this_thread::sleep_for(100ms);  // the kill lands in the middle of writes
        server.kill_now();
        // Destroying each `jthread` asks it to stop and joins it. This has to be done before the
        // restart, or a writer could carry on against the new server; afterwards no thread changes
        // `acked`.
        writers.clear();

        {
            // Looks at the file as the kill left it, before a server opens it again; the scope
            // closes this connection before the restart.
            SQLite::Database db(database_of(data).string(), SQLite::OPEN_READONLY);
            EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
        }
        ASSERT_TRUE(server.restart()) << testing::PrintToString(server.process().lines());
        EXPECT_EQ(lock_owner_seen_by_fcntl(database_of(data)), server.pid());

        std::lock_guard lock(acked.mutex);
        ASSERT_FALSE(acked.accounts.empty());
        // This round's accounts; every earlier one again after the last round.
        const bool last = round + 1 == rounds;
        // With 3 rounds, round 1 starts at `checked_accounts` and checks only its own sign-ups,
        // while round 2, the last, starts at 0.
        for (std::size_t i = last ? 0 : checked_accounts; i < acked.accounts.size(); ++i) {
            ASSERT_TRUE(is_ok(backend.call("get_player", {{"username", acked.accounts[i]}})))
                << acked.accounts[i] << " lost";
        }
        checked_accounts = acked.accounts.size();
        const auto keeper = backend.call("get_player", {{"username", "keeper"}});
        ASSERT_TRUE(is_ok(keeper));
        const std::string about = (*keeper)["player"].value("about", "");
        // "about " has 6 characters, so "about 12" yields 12 and an empty text 0. The stored
        // number may be higher than the acknowledged one when the kill came after the write but
        // before its reply; lower means a lost write.
        EXPECT_GE(about.size() > 6 ? std::stoll(about.substr(6)) : 0, acked.about) << about;
        expect_operator_state(backend, state, "after the restart");
    }
    std::lock_guard lock(acked.mutex);
    RecordProperty("acknowledged_sign_ups", static_cast<int>(acked.accounts.size()));
    RecordProperty("acknowledged_about_writes", static_cast<int>(acked.about));
}

TEST(DatabaseLock, ASecondServerOnTheSameFolderIsRefusedBeforeItTouchesTheDatabase) {
    test::TempDir root;
    const auto data = root.path() / "data";
    test::ServerChild first(data, generous_limits());
    ASSERT_TRUE(first.up());
    ASSERT_TRUE(Backend(first).create("first"));

    test::ChildOptions options;
    options.log_on_output = true;
    // Port 0 lets the system pick a free one, so a port conflict cannot be what stops the second
    // server.
    test::ChildProcess second(
        test::built_server_program().string(),
        {"--listen", "127.0.0.1:0", "--data", data.string(), "--password-cost", "min"}, options);
    EXPECT_TRUE(second.read_until(std::regex("another kelvaro-server \\(pid " +
                                             std::to_string(first.pid()) + "\\) is running"),
                                  20s))
        << testing::PrintToString(second.lines());
    EXPECT_EQ(second.wait_exit(20s), 1);

    EXPECT_EQ(lock_owner_seen_by_fcntl(database_of(data)), first.pid());
    EXPECT_EQ(deleted_database_files(first.pid()), std::vector<std::string>{});
    EXPECT_TRUE(Backend(first).create("still_served"));
    // Once the first has gone, the folder is free again.
    EXPECT_GE(first.stop(), 0);
    test::ServerChild again(data, generous_limits());
    EXPECT_TRUE(again.up());
    EXPECT_FALSE(Backend(again).login("first").empty());
}

TEST(FileLockHolders, ReadsTheLocksOfOneFileFromProcLocks) {
    // Device major 0xfd, minor 0x01 and inode 123456, which /proc/locks prints as `fd:01:123456`.
    const server::FileIdentity file{0xfd, 0x01, 123456};
    const std::string proc_locks =
        "1: POSIX  ADVISORY  READ 4242 fd:01:123456 1073741826 1073742335\n"
        "2: POSIX  ADVISORY  WRITE 4243 fd:01:123456 1073741824 1073741824\n"
        "3: -> POSIX  ADVISORY  WRITE 4244 fd:01:123456 1073741824 1073741824\n"  // waits
        "4: FLOCK  ADVISORY  WRITE 4245 fd:01:123456 0 EOF\n"  // a whole-file flock
        "5: POSIX  ADVISORY  READ 4246 fd:01:654321 0 EOF\n"   // another inode
        "6: POSIX  ADVISORY  READ 4247 fd:02:123456 0 EOF\n"   // another device
        "7: OFDLCK ADVISORY  READ -1 fd:01:123456 128 128\n"   // no owning process
        "8: POSIX  ADVISORY  READ x fd:01:123456 0 EOF\n"      // unreadable
        "9: POSIX\n";
    const auto holders = server::parse_file_locks(proc_locks, file);
    // Entries 1, 2 and 7 count, in that order. The broken entries 8 and 9 are skipped without
    // spoiling the rest.
    ASSERT_EQ(holders.size(), 3u);
    EXPECT_EQ(holders[0].pid, 4242);
    EXPECT_FALSE(holders[0].write);
    EXPECT_EQ(holders[1].pid, 4243);
    EXPECT_TRUE(holders[1].write);
    EXPECT_EQ(holders[2].pid, -1);
    EXPECT_TRUE(server::parse_file_locks("", file).empty());
}

TEST(FileLockHolders, SeesAnOpenDatabasesLockWithoutOpeningTheFile) {
    test::TempDir dir;
    const auto file = dir.path() / "probe.sqlite3";
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // In WAL mode an open connection keeps a shared lock on the database file also between
    // transactions, so there is a lock to find while `db` lives.
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("CREATE TABLE t (x)");
    EXPECT_TRUE(server::check_own_database_lock(file));
    // Closing any descriptor of a file drops all POSIX locks the process has on it, so a lookup
    // that opened and closed the file here would release the lock it looks for.
    const auto holders = server::file_lock_holders(file);
    ASSERT_TRUE(holders.has_value());
    // `F_GETLK` could not show this one: it never reports the caller's own locks.
    EXPECT_TRUE(std::any_of(holders->begin(), holders->end(),
                            [](const auto& holder) { return holder.pid == ::getpid(); }));
    // A file that is not there gives no list at all, which differs from an empty list.
    EXPECT_FALSE(server::file_lock_holders(dir.path() / "missing").has_value());
}

}  // namespace
}  // namespace kelvaro
