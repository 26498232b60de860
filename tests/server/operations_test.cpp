// What an operator runs the server with: /healthz and /metrics (read by the Prometheus
// client's own parser), who may read them, the JSON log, and backups taken under write load
// that restore.

#include <atomic>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "backend/ws_rpc_request.h"
#include "net/http_client.h"
#include "server/operations_routes.h"
#include "server/server_log.h"
#include "server/server_metrics.h"
#include "server/storage/migrations.h"
#include "support/raw_peer.h"
#include "support/server_child.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using server::OperationsAccess;

// ---- who may read the operations routes

TEST(OperationsAccess, LoopbackAlwaysOthersOnlyWithTheTokenOrWhenOpened) {
    // The three policies differ from `closed` in one setting each: `with_token` adds the token,
    // and `open` keeps the token empty but lets everyone in. A verdict that changes can therefore
    // be traced to a single setting.
    const std::string token = "s3cret-token-of-the-operator";
    const OperationsAccess closed{};
    const OperationsAccess with_token{token, false};
    const OperationsAccess open{"", true};
    struct Case {
        const char* what;
        // Refers to one of the three policies above, which must be declared before the table and
        // outlive it.
        const OperationsAccess& access;
        std::string peer;
        std::string authorization;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"IPv4 loopback", closed, "127.0.0.1", "", true},
        {"anywhere in 127/8", closed, "127.45.6.7", "", true},
        {"IPv6 loopback", closed, "::1", "", true},
        {"IPv4-mapped loopback", closed, "::ffff:127.0.0.1", "", true},
        {"outside, no token set", closed, "10.0.0.5", "Bearer " + token, false},
        {"outside, no header", with_token, "10.0.0.5", "", false},
        {"outside, right token", with_token, "10.0.0.5", "Bearer " + token, true},
        {"scheme in any case", with_token, "2001:db8::1", "bEARER " + token, true},
        {"outside, wrong token", with_token, "10.0.0.5", "Bearer " + token + "x", false},
        {"outside, a prefix of the token", with_token, "10.0.0.5", "Bearer s3cret", false},
        {"outside, empty token", with_token, "10.0.0.5", "Bearer ", false},
        {"outside, token without scheme", with_token, "10.0.0.5", token, false},
        {"outside, another scheme", with_token, "10.0.0.5", "Basic " + token, false},
        {"look-alike of loopback", closed, "::ffff:10.127.0.1", "", false},
        {"1270.x is no address of 127/8", closed, "1270.0.0.1", "", false},
        {"opened to everyone", open, "192.0.2.9", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server::operations_access_allowed(c.access, c.peer, c.authorization), c.allowed)
            << c.what;
    }
}

// ---- the JSON log line

TEST(JsonLog, OneObjectWithTimeLevelEventAndFieldsEvenForHostileText) {
    // 1,714,564,800 seconds after the Unix epoch is 2024-05-01 12:00:00 UTC, and the remaining 123
    // ms must show up as ".123" in the expected time, so a writer that rounds to whole seconds
    // fails.
    const auto time = std::chrono::system_clock::time_point(1'714'564'800'123ms);
    struct Case {
        server::LogLevel level;
        std::string level_name;
        server::LogFields fields;
    };
    // The rows go from no fields at all, to characters JSON must escape (line feed, quote,
    // backslash), to bytes that are not valid UTF-8: "caf\xc3" stops after the first byte of a
    // two-byte character.
    const std::vector<Case> cases{
        {server::LogLevel::Info, "info", {}},
        {server::LogLevel::Warning, "warning", {{"text", "line one\nline two \"quoted\" \\"}}},
        {server::LogLevel::Error, "error", {{"bad", std::string("caf\xc3", 4)}, {"n", "7"}}},
    };
    for (const auto& c : cases) {
        const std::string line = server::json_log_line(time, c.level, "some_event", c.fields);
        SCOPED_TRACE(line);
        // A reader of the log splits it at line feeds, so the one inside the field's value has to
        // appear escaped and not as a raw byte.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // With exceptions turned off a line that does not parse gives a discarded value, which the
        // is_object check below turns into an ordinary test failure.
        const Json parsed = Json::parse(line, nullptr, false);
        ASSERT_TRUE(parsed.is_object());
        EXPECT_EQ(parsed.value("time", ""), "2024-05-01T12:00:00.123Z");
        EXPECT_EQ(parsed.value("level", ""), c.level_name);
        EXPECT_EQ(parsed.value("event", ""), "some_event");
        ASSERT_TRUE(parsed["fields"].is_object());
        // The count covers the field with the broken bytes too: it may be altered but not dropped.
        EXPECT_EQ(parsed["fields"].size(), c.fields.size());
        for (const auto& [key, value] : c.fields) {
            // The broken bytes cannot come back unchanged from valid JSON, so the value of "bad"
            // is not compared; its neighbour "n" must still arrive intact.
            if (key != "bad") {
                EXPECT_EQ(parsed["fields"].value(key, ""), value) << key;
            }
        }
    }
}

// ---- the metrics page

// A family read by read_metrics.py: its type and samples.
struct Family {
    std::string type;
    Json samples;  // [[name, {labels}, value], ...]
};

// Looks up one sample by its exact name and its full label set; {"type": "ping"} does not match a
// row that also carries "le". An absent family or row gives nullopt, which keeps "not on the page"
// apart from a sample whose value is 0.
std::optional<double> sample(const Json& families, const std::string& family,
                             const std::string& name, const Json& labels = Json::object()) {
    if (!families.contains(family)) {
        return std::nullopt;
    }
    for (const auto& row : families[family]["samples"]) {
        if (row[0] == name && row[1] == labels) {
            return row[2].get<double>();
        }
    }
    return std::nullopt;
}

// The page read by the Prometheus client's parser (Debian's python3-prometheus-client).
Json parse_with_prometheus(const std::string& page, const fs::path& folder) {
    // The page is handed over as a file, so the folder must exist until the parser has exited;
    // both callers pass a TempDir that outlives this call.
    const fs::path file = folder / "metrics.txt";
    test::write_file(file, page);
    test::ChildOptions options;
    options.log_on_output = true;
    test::ChildProcess parser(
        "/usr/bin/python3",
        {std::string(KELVARO_SERVER_TESTS_DIR) + "/read_metrics.py", file.string()}, options);
    // A single line is read as the script's whole answer, so read_metrics.py has to print its JSON
    // without line breaks. When the parser refuses the page, this line goes into the failure
    // message.
    const std::string line = parser.read_line(60s);
    const int code = parser.wait_exit(60s);
    EXPECT_EQ(code, 0) << "the parser refused the page (is python3-prometheus-client installed? "
                          "scripts/setup installs it): "
                       << line << "\n"
                       << page;
    // A failed run does not stop here: the text is parsed without exceptions, and a caller can
    // check the result with is_object.
    return Json::parse(line, nullptr, false);
}

// One request to the child server. A refusal from the server is still a value, as the
// "no_such_type" request below shows, so a caller interested in success must look at "status" too.
std::optional<Json> call(const test::ServerChild& server, const std::string& type,
                         const Json& payload = Json::object()) {
    return ws_rpc_request(server.ws_url(), type, payload, 10);
}

// Sends a fixed sequence of requests to a fresh server and then compares the page with exact
// counts. Adding or removing a request before the page is fetched means changing the expected
// table as well.
TEST(OperationsRoutes, MetricsCountAKnownSequenceOfRequestsAndParseAsPrometheusText) {
    test::TempDir dir;
    test::ServerChild server(dir / "data");
    ASSERT_TRUE(server.up());

    const auto health = http_get(server.http_url(), "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(Json::parse(health.body, nullptr, false).value("database", ""), "ok");

    // Three pings and, below, two get_maintenance calls: different counts per type show that
    // requests are not added up under the wrong label.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(call(server, "ping"));
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(call(server, "get_maintenance"));
    }
    const auto created = call(server, "player_create",
                              {{"username", "metered"}, {"password", "password-1"}, {"hwid", "h"}});
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value("status", ""), "ok") << created->dump();
    // An unknown type is answered and has to be counted as a refusal with the reason
    // "unknown_type".
    ASSERT_TRUE(call(server, "no_such_type"));
    {
        // A raw peer is needed because the text is not a request envelope. The upgrade must
        // succeed first (101), so that the refusal is counted as "request_malformed" and not as
        // "upgrade_refused".
        test::RawPeer peer(server.port());
        ASSERT_EQ(peer.upgrade(), 101);
        ASSERT_TRUE(peer.send_text("this is not json"));
        ASSERT_TRUE(peer.read_text());  // answered: counted
    }
    {
        test::RawPeer peer(server.port());
        // This connection fails before it becomes a WebSocket, which accounts for the single
        // "upgrade_refused" in the table.
        const int status = peer.upgrade("", false);  // an upgrade without a key
        EXPECT_GE(status, 400);
    }

    // Fetched after every request above has been answered, so that their counts are already in the
    // page.
    const auto page = http_get(server.http_url(), "/metrics");
    ASSERT_EQ(page.status, 200);
    const Json families = parse_with_prometheus(page.body, dir.path());
    ASSERT_TRUE(families.is_object());

    struct Expected {
        const char* family;
        const char* name;
        Json labels;
        double value;
    };
    // The rows with 0 matter as much as the others: get_announcement is not called here, yet its
    // sample must be on the page. For ping the duration count and the "+Inf" bucket must both
    // equal the three requests, because that bucket takes in every observation.
    const std::vector<Expected> expected{
        {"kelvaro_requests", "kelvaro_requests_total", {{"type", "ping"}}, 3},
        {"kelvaro_requests", "kelvaro_requests_total", {{"type", "get_maintenance"}}, 2},
        {"kelvaro_requests", "kelvaro_requests_total", {{"type", "player_create"}}, 1},
        {"kelvaro_requests", "kelvaro_requests_total", {{"type", "get_announcement"}}, 0},
        {"kelvaro_request_duration_seconds",
         "kelvaro_request_duration_seconds_count",
         {{"type", "ping"}},
         3},
        {"kelvaro_request_duration_seconds",
         "kelvaro_request_duration_seconds_bucket",
         {{"type", "ping"}, {"le", "+Inf"}},
         3},
        {"kelvaro_request_duration_seconds",
         "kelvaro_request_duration_seconds_count",
         {{"type", "player_create"}},
         1},
        {"kelvaro_refusals", "kelvaro_refusals_total", {{"reason", "unknown_type"}}, 1},
        {"kelvaro_refusals", "kelvaro_refusals_total", {{"reason", "request_malformed"}}, 1},
        {"kelvaro_refusals", "kelvaro_refusals_total", {{"reason", "upgrade_refused"}}, 1},
        {"kelvaro_refusals", "kelvaro_refusals_total", {{"reason", "connection_limit"}}, 0},
        {"kelvaro_refusals", "kelvaro_refusals_total", {{"reason", "login_queue_full"}}, 0},
        {"kelvaro_identified_players", "kelvaro_identified_players", Json::object(), 0},
        {"kelvaro_login_queue_length", "kelvaro_login_queue_length", Json::object(), 0},
        {"kelvaro_server_matches", "kelvaro_server_matches", Json::object(), 0},
        {"kelvaro_match_tick_duration_seconds", "kelvaro_match_tick_duration_seconds_count",
         Json::object(), 0},
        {"kelvaro_database_errors", "kelvaro_database_errors_total", Json::object(), 0},
    };
    for (const auto& e : expected) {
        // The optional is compared with a plain number, so a missing sample fails even where 0 is
        // expected.
        EXPECT_EQ(sample(families, e.family, e.name, e.labels), e.value)
            << e.name << " " << e.labels.dump();
    }
    // The parser names a counter's family without its "_total" ending, so the family here is
    // kelvaro_requests while its sample is kelvaro_requests_total.
    const char* types[][2] = {{"kelvaro_connections", "gauge"},
                              {"kelvaro_requests", "counter"},
                              {"kelvaro_request_duration_seconds", "histogram"},
                              {"kelvaro_refusals", "counter"},
                              {"kelvaro_match_tick_duration_seconds", "histogram"},
                              {"kelvaro_database_errors", "counter"}};
    for (const auto& [family, type] : types) {
        ASSERT_TRUE(families.contains(family)) << family;
        EXPECT_EQ(families[family]["type"], type) << family;
    }
    // The page's own connection is open while it is built.
    EXPECT_GE(sample(families, "kelvaro_connections", "kelvaro_connections").value_or(0), 1);

    // Buckets count upwards to the total, and the sum is the time spent.
    double previous = 0;
    // Counting the buckets keeps the loop below from passing when it matches no rows.
    int buckets = 0;
    for (const auto& row : families["kelvaro_request_duration_seconds"]["samples"]) {
        // Buckets are cumulative within one label set, so rows of other request types are left
        // out; mixing them in would break the comparison with the previous value. The check relies
        // on the rows coming in rising order of "le".
        if (row[0] == "kelvaro_request_duration_seconds_bucket" && row[1]["type"] == "ping") {
            EXPECT_GE(row[2].get<double>(), previous) << row.dump();
            previous = row[2].get<double>();
            ++buckets;
        }
    }
    // One bucket for each configured limit and one more for "+Inf".
    EXPECT_EQ(buckets, static_cast<int>(server::LATENCY_BUCKETS.size() + 1));
    // A missing sum becomes 0 through value_or and fails the check just like a sum that was never
    // added to.
    EXPECT_GT(sample(families, "kelvaro_request_duration_seconds",
                     "kelvaro_request_duration_seconds_sum", {{"type", "ping"}})
                  .value_or(0),
              0);
}

// Builds a page by hand and lets the Prometheus parser undo the escaping. Label values need quote,
// backslash and line feed escaped; a raw line feed in the help text would start a new line that
// the parser would read as part of the page.
TEST(OperationsRoutes, MetricsLabelValuesAreEscapedForTheParser) {
    server::MetricsText text;
    text.family("kelvaro_test_total", "counter", "A help line with a \\ and\na line feed.");
    text.sample("kelvaro_test_total", {{"type", "quote \" back \\ feed \n end"}}, 5);
    test::TempDir dir;
    const Json families = parse_with_prometheus(text.text(), dir.path());
    // The lookup compares labels for equality, so the value 5 is found only if the label came back
    // character for character.
    EXPECT_EQ(sample(families, "kelvaro_test", "kelvaro_test_total",
                     {{"type", "quote \" back \\ feed \n end"}}),
              5);
}

// ---- the log format

std::vector<std::string> lines_to_the_end(test::ServerChild& server) {
    std::vector<std::string> lines;
    // Lines arrive without their line feed, so an empty string ends the loop. A blank line in the
    // middle of the output would end it too, and the rest would go unread.
    for (std::string line = server.process().read_line(20s); !line.empty();
         line = server.process().read_line(20s)) {
        lines.push_back(line);
    }
    return lines;
}

// Starts the server once per format, stops it with SIGTERM and judges every log line it wrote. The
// first case passes no format, which makes it the check of the default.
TEST(ServerLog, JsonFormatWritesOneObjectPerLineAndTextStaysTheDefault) {
    struct Case {
        std::vector<std::string> args;
        bool json;
    };
    const std::vector<Case> cases{{{"--password-cost", "min"}, false},
                                  {{"--password-cost", "min", "--log-format", "json"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json ? "json" : "text");
        test::TempDir dir;
        test::ServerChildOptions options;
        options.args = c.args;
        // Brings the log into the same stream that read_line reads, which is why lines from
        // standard output have to be skipped further down.
        options.process.log_on_output = true;
        test::ServerChild server(dir / "data", options);
        ASSERT_TRUE(server.up());
        // The signal makes the server log its stopping line and then exit, which gives the reading
        // below an end.
        kill(server.pid(), SIGTERM);
        const auto lines = lines_to_the_end(server);
        // Checking the form of each line proves nothing if no line was logged; this flag demands
        // that the expected record was among them.
        bool stopping_seen = false;
        for (const auto& line : lines) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test that leaves log lines mentioning the program elsewhere to be checked.
            if (line.rfind("kelvaro-server ", 0) == 0) {
                continue;  // standard output: the listening and stopped lines
            }
            if (c.json) {
                const Json record = Json::parse(line, nullptr, false);
                ASSERT_TRUE(record.is_object()) << line;
                EXPECT_TRUE(record["time"].is_string() && record["level"].is_string() &&
                            record["event"].is_string() && record["fields"].is_object())
                    << line;
                if (record["event"] == "stopping") {
                    EXPECT_EQ(record["fields"].value("signal", ""), "SIGTERM");
                    stopping_seen = true;
                }
            } else {
                EXPECT_TRUE(std::regex_search(
                    line,
                    std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[(info|warning|error)\] )")))
                    << line;
                // The flag keeps an earlier match, as more lines may follow the stopping line.
                stopping_seen = stopping_seen || line.ends_with("[info] stopping on SIGTERM");
            }
        }
        EXPECT_TRUE(stopping_seen) << testing::PrintToString(lines);
        EXPECT_EQ(server.process().wait_exit(20s), 0);
    }
}

// ---- backup and restore

struct AdminResult {
    // Stays -1 until the program has been waited for, so an unfilled result is not taken for
    // success.
    int code = -1;
    std::string output;
};

// Runs the built server program as an operator would and waits for it to end. The arguments
// {"backup", "x"} become "admin --data <data> backup x"; `args` is a copy, so the insertion does
// not reach the caller's list.
AdminResult admin(const fs::path& data, std::vector<std::string> args) {
    args.insert(args.begin(), {"admin", "--data", data.string()});
    test::ChildOptions options;
    options.log_on_output = true;
    test::ChildProcess program(test::built_server_program().string(), args, options);
    AdminResult result;
    for (std::string line = program.read_line(60s); !line.empty(); line = program.read_line(60s)) {
        result.output += line + "\n";
    }
    // The exit code is collected after the output has been read, and tests tell 0 for done, 1 for
    // a refused operation and 2 for wrong usage.
    result.code = program.wait_exit(60s);
    return result;
}

// Opens the file read-only on a connection of its own, so counting does not change the database
// under test. The busy timeout lets it wait up to five seconds for a lock, since it is also used
// while the server has the database open.
std::int64_t players_in(const fs::path& database) {
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    return db.execAndGet("SELECT COUNT(*) FROM players").getInt64();
}

// SQLite answers with the single row "ok" for a sound database; otherwise the first row describes
// a problem, which then shows up in the failed comparison.
std::string integrity_of(const fs::path& database) {
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA integrity_check").getString();
}

// The password follows from the name, so "load7" has "password-load7" and logs_in can rebuild the
// credentials of any account made here.
Json credentials(const std::string& name) {
    return {{"username", name}, {"password", "password-" + name}, {"hwid", "h"}};
}

// False covers a missing reply as well as a refusal, so an expected false says something only next
// to a login that succeeds on the same server.
bool logs_in(const test::ServerChild& server, const std::string& name) {
    const auto reply = call(server, "player_verify", credentials(name));
    return reply && reply->value("status", "") == "ok";
}

// Takes a backup while another thread keeps signing players up, then restores it. The player
// counts and chosen account names tell which sign-ups fall before and after the copy.
TEST(Backup, UnderWriteLoadTheCopyIsWholeAndRestoresIntoAStoppedServer) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    test::ServerChildOptions options;
    // All sign-ups come from one address, so the per-address limits are raised far above what the
    // load can reach; otherwise it would be held up and the waits on `written` would not end.
    options.args = {
        "--password-cost", "min", "--signups-per-address", "1000000", "--failed-logins-per-address",
        "1000000"};
    test::ServerChild server(data, options);
    ASSERT_TRUE(server.up());
    ASSERT_EQ(call(server, "player_create", credentials("before"))->value("status", ""), "ok");

    // Sign-ups, one after another, until told to stop: every one a write.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // The thread uses the locals by reference and must be joined before they go. Until the join no
    // ASSERT may be used: returning early would destroy a running std::thread, which ends the
    // whole test program. That is why the backup's exit code is checked further down.
    std::thread load([&] {
        for (int i = 0; !stop && i < 100'000; ++i) {
            const auto reply =
                call(server, "player_create", credentials("load" + std::to_string(i)));
            // Only accepted sign-ups are counted. As long as none is refused, `written` is also
            // the number of the next name: after 35 successes the accounts load0 to load34 exist.
            if (reply && reply->value("status", "") == "ok") {
                ++written;
            }
        }
    });
    // Twenty finished sign-ups before the backup starts give the copy a known minimum of 21
    // players, counting "before".
    while (written < 20) {
        std::this_thread::sleep_for(10ms);
    }
    const fs::path copy = dir / "copy.sqlite3";
    const AdminResult backup = admin(data, {"backup", copy.string()});
    // Read after the backup has ended, so a sign-up numbered well above this value cannot be in
    // the copy. If it reads 35, load45 is made during the wait below, in the live database alone.
    const int written_at_copy = written;
    while (written < written_at_copy + 20) {
        std::this_thread::sleep_for(10ms);  // the load goes on after the copy
    }
    stop = true;
    load.join();
    ASSERT_EQ(backup.code, 0) << backup.output;
    EXPECT_EQ(integrity_of(copy), "ok");
    const std::int64_t in_copy = players_in(copy);
    EXPECT_GE(in_copy, 21);  // "before" and the load's first twenty
    // At least twenty sign-ups were added after the copy, so the live database must hold strictly
    // more players.
    EXPECT_LT(in_copy, players_in(data / "kelvaro.sqlite3"));
    EXPECT_FALSE(fs::exists(dir / ("copy.sqlite3-wal"))) << "the copy is one file";

    // Never over an existing file or the database itself.
    EXPECT_EQ(admin(data, {"backup", copy.string()}).code, 1);
    EXPECT_EQ(admin(data, {"backup", (data / "kelvaro.sqlite3").string()}).code, 1);

    // Not into a running server's folder: nothing changes.
    const AdminResult refused = admin(data, {"restore", copy.string()});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.output.find("stop"), std::string::npos) << refused.output;
    // This account was made after the copy. If the refused restore had replaced the database
    // anyway, the login would fail.
    EXPECT_TRUE(logs_in(server, "load" + std::to_string(written_at_copy + 10)));

    ASSERT_EQ(server.stop(), 0);
    // Counted once the server has stopped, so the number is final and can be compared with the
    // database set aside by the restore.
    const std::int64_t before_restore = players_in(data / "kelvaro.sqlite3");
    const AdminResult restored = admin(data, {"restore", copy.string()});
    ASSERT_EQ(restored.code, 0) << restored.output;
    EXPECT_EQ(players_in(data / "kelvaro.sqlite3"), in_copy);
    // The database that was there is kept, whole.
    std::vector<fs::path> aside;
    // Finds the old database by the marker in its file name. SQLite's "-wal" and "-shm" companions
    // are passed over, so one kept database counts as one entry.
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".before-restore-") != std::string::npos && !name.ends_with("-wal") &&
            !name.ends_with("-shm")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1u) << restored.output;
    EXPECT_EQ(players_in(aside[0]), before_restore);

    ASSERT_TRUE(server.restart());
    EXPECT_TRUE(logs_in(server, "before"));
    // The last accepted sign-up: with 60 written this is load59. The successful login just above
    // shows that the server is answering, so a false here means the account is gone.
    EXPECT_FALSE(logs_in(server, "load" + std::to_string(written - 1)))
        << "a sign-up made after the copy";
}

// Each candidate file has one defect, and the message must name it. The live database keeps its
// one player throughout.
TEST(Backup, RestoreRefusesWhatIsNoUsableDatabaseAndLeavesTheOldOneInPlace) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    {
        // The inner scope ends the server before any restore is tried; with it still running, each
        // case would be refused for that reason and not for the file's own defect.
        test::ServerChild server(data);
        ASSERT_TRUE(server.up());
        ASSERT_EQ(call(server, "player_create", credentials("keeper"))->value("status", ""), "ok");
    }
    const fs::path live = data / "kelvaro.sqlite3";
    test::write_file(dir / "text.sqlite3", "not a database at all, only text\n");
    {
        // This file does have a players table, so its version, one above the latest known, is what
        // must be refused. The next has an acceptable version but no players table, and the last
        // never sets a version, which SQLite then reports as 0. The scope closes all three before
        // they are used.
        SQLite::Database newer((dir / "newer.sqlite3").string(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        newer.exec("CREATE TABLE players (id INTEGER PRIMARY KEY)");
        newer.exec("PRAGMA user_version = " + std::to_string(server::latest_schema_version() + 1));
        SQLite::Database other((dir / "other.sqlite3").string(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE notes (text TEXT)");
        other.exec("PRAGMA user_version = 1");
        SQLite::Database empty((dir / "empty.sqlite3").string(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        empty.exec("CREATE TABLE t (x)");
    }
    // Pairs a path with a piece of text the refusal must contain. The temporary folder itself
    // stands for a path that exists without being a file.
    const std::vector<std::pair<std::string, std::string>> cases{
        {(dir / "missing.sqlite3").string(), "not a file"},
        {dir.path().string(), "not a file"},
        {(dir / "text.sqlite3").string(), "not a database"},
        {(dir / "newer.sqlite3").string(), "schema version"},
        {(dir / "empty.sqlite3").string(), "schema version 0"},
        {(dir / "other.sqlite3").string(), "no players table"},
        {live.string(), "the database itself"},
    };
    for (const auto& [file, reason] : cases) {
        const AdminResult result = admin(data, {"restore", file});
        EXPECT_EQ(result.code, 1) << file;
        EXPECT_NE(result.output.find(reason), std::string::npos) << result.output;
        EXPECT_EQ(players_in(live), 1) << file;
    }
    // A refused restore must also clean up: no half-restored file and no set-aside copy may remain
    // in the data folder.
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("before-restore") == std::string::npos &&
                    name.find("restoring") == std::string::npos)
            << name << " left behind";
    }
    // Leaving out the file is a mistake in the command line and has its own exit code, 2 instead
    // of 1.
    EXPECT_EQ(admin(data, {"restore"}).code, 2);
}

}  // namespace
}  // namespace kelvaro
