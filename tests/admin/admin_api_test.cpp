#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "admin/admin_api_routes.h"
#include "admin/local_ban_file.h"
#include "admin/staff_state.h"
#include "admin_fixture.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"
#include "online/login_service.h"
#include "platform/client_logging.h"

namespace kelvaro {
namespace {

using test::AdminApiCaller;
using test::ApiReply;
using test::ConsoleCapture;
using test::OnlineClient;
using test::OnlineServer;
using test::TEST_API_KEY;

// A stand-in for the IP-geolocation service on a loopback port: answers every "/{ip}/json/"
// with the body set last.
class GeoipService {
  public:
    // The port is bound here, before the thread starts, so `url()` is valid as soon as the
    // constructor returns; only the serving loop runs on the thread.
    GeoipService() {
        server_.Get(R"(/([^/]+)/json/)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        // The handler runs on the server's threads while the test thread calls
                        // `answer` and `asked_ip`, so both strings are touched only under the
                        // mutex.
                        MutexLock lock(mutex_);
                        // Match 0 is the whole path; match 1 is the address between the first two
                        // slashes.
                        asked_ip_ = req.matches[1];
                        res.set_content(body_, "application/json");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // `stop()` makes the serving loop return so that `join()` can finish; destroying a thread that
    // is still joinable would end the process.
    ~GeoipService() {
        server_.stop();
        thread_.join();
    }
    void answer(std::string body) {
        MutexLock lock(mutex_);
        body_ = std::move(body);
    }
    std::string asked_ip() {
        MutexLock lock(mutex_);
        return asked_ip_;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    Mutex mutex_;
    // Names no country, so a test that never calls `answer` gets past the country check to the
    // credentials.
    std::string body_ = "{}";
    std::string asked_ip_;
};

// Everything but the key and the geolocation URL keeps its default.
DeploymentSettings with_key(const std::string& key, const std::string& geoip_url = "") {
    DeploymentSettings deployment;
    deployment.api_key = key;
    deployment.geoip_url = geoip_url;
    return deployment;
}

// Members are built in the order written and destroyed in reverse, and that order matters: the
// client needs the backend's host, the folder and the geolocation port, and the console capture
// and caller need the client. On teardown the client goes before the services it talks to.
class AdminApi : public ::testing::Test {
  protected:
    OnlineServer server;
    GeoipService geoip;
    test::TempDir folder;
    OnlineClient player{server.host(), folder.path(), with_key(TEST_API_KEY, geoip.url())};
    ConsoleCapture console{*player};
    // Waits for the port while the fixture is being built, so test bodies can send requests at
    // once.
    AdminApiCaller api{test::wait_for_admin_api(*player)};
    const std::string key = TEST_API_KEY;

    std::set<std::string> online() { return player->online.online_players.get(); }
};

struct ProtectedRoute {
    const char* method;
    const char* path;
};

// Two tests walk this table, one with a key configured and one without, so a new route that needs
// the key belongs here. `/online` and `/login` are left out because they answer without one.
constexpr ProtectedRoute PROTECTED_ROUTES[] = {
    {"POST", "/ban"},          {"POST", "/kick"},           {"POST", "/restart"},
    {"GET", "/accounts"},      {"POST", "/set_rank"},       {"POST", "/shutdown"},
    {"POST", "/announcement"}, {"POST", "/create_account"}, {"POST", "/reset_password"},
};

// Sends five wrong presentations of the key to nine routes, 45 requests in all, and expects the
// same 403 body for each. None of them may act, even where the route itself would go on to refuse
// the request.
TEST_F(AdminApi, EveryProtectedRouteRefusesWithoutTheRightKeyAndChangesNothing) {
    // Port 0 means the API did not start.
    ASSERT_NE(player->staff->admin_api_port.load(), 0);
    const std::string wrong_same_length = std::string(key.size(), 'A');
    for (const auto& route : PROTECTED_ROUTES) {
        // No key, an empty one, a wrong one of the right length, a prefix and the key with one
        // character added. The key has to be longer than 42 characters, or the prefix would be the
        // key itself and be accepted.
        for (const std::optional<std::string>& presented :
             {std::optional<std::string>(), std::optional<std::string>(""),
              std::optional<std::string>(wrong_same_length),
              std::optional<std::string>(key.substr(0, 42)),
              std::optional<std::string>(key + "x")}) {
            const ApiReply reply = api.send(route.method, route.path, presented);
            EXPECT_EQ(reply.status, 403) << route.path;
            EXPECT_EQ(reply.body, (Json{{"status", "error"}, {"msg", "Unauthorized"}}))
                << route.path << " " << reply.raw;
        }
    }
    // `/shutdown` and `/announcement` were among the routes, so one accepted request would show in
    // the flag or the banner timer.
    EXPECT_FALSE(player->shutdown_flag.load());
    EXPECT_EQ(player->game.banner.timer(), 0);
    // The key check comes before the method check.
    EXPECT_EQ(api.send("GET", "/shutdown", std::nullopt).status, 403);
    EXPECT_EQ(api.send("DELETE", "/ban", wrong_same_length).status, 403);
}

// A known path with the wrong method gives 405, an unknown path 404. Protected routes are sent the
// right key here, since otherwise the 403 would come first.
TEST_F(AdminApi, WrongMethodsAndUnknownPathsGetTheStandardAnswers) {
    struct Case {
        const char* method;
        const char* path;
        std::optional<std::string> key;
        int status;
    };
    // Paths match exactly: `/Ban` differs in case and `/online/` has a trailing slash, so both are
    // unknown.
    const Case cases[] = {
        {"GET", "/shutdown", key, 405},       {"PUT", "/announcement", key, 405},
        {"POST", "/accounts", key, 405},      {"POST", "/online", std::nullopt, 405},
        {"GET", "/login", std::nullopt, 405}, {"GET", "/nothing", std::nullopt, 404},
        {"POST", "/Ban", key, 404},           {"GET", "/online/", std::nullopt, 404},
    };
    for (const Case& c : cases) {
        const ApiReply reply = api.send(c.method, c.path, c.key);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        // `value()` throws on anything but an object, so a body that is not one has to stop the
        // test here.
        ASSERT_TRUE(reply.body.is_object()) << reply.raw;
        EXPECT_EQ(reply.body.value("status", ""), "error");
    }
    // `GET /shutdown` carried the right key, so the method check alone kept it from acting.
    EXPECT_FALSE(player->shutdown_flag.load());
}

TEST_F(AdminApi, AnnouncementSetsTheBannerForSixHundredFrames) {
    const ApiReply reply =
        api.post("/announcement", Json{{"message", "Server restart at 10"}}, key);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              (Json{{"status", "ok"}, {"message", "Server restart at 10"}, {"timer", 600}}));
    EXPECT_EQ(player->game.banner.message(), "Server restart at 10");
    EXPECT_EQ(player->game.banner.timer(), 600);
    EXPECT_TRUE(console.has_line("[WEB] Announcement: Server restart at 10"));

    // Without the key: refused, the banner as it was.
    const ApiReply refused = api.post("/announcement", Json{{"message", "other"}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(player->game.banner.message(), "Server restart at 10");

    // Longer than an announcement may be: refused (a banner that size costs every frame).
    const ApiReply too_long =
        api.post("/announcement", Json{{"message", std::string(501, 'x')}}, key);
    EXPECT_EQ(too_long.status, 400);
    EXPECT_EQ(too_long.body.value("msg", ""), "Announcement too long (at most 500 characters)");
    // The refused text did not replace the earlier banner, not even cut to length.
    EXPECT_EQ(player->game.banner.message(), "Server restart at 10");
    // The limit is inclusive: 500 characters pass, 501 do not.
    EXPECT_EQ(api.post("/announcement", Json{{"message", std::string(500, 'x')}}, key).status, 200);

    // Without a message: the empty text.
    EXPECT_EQ(api.post("/announcement", std::string("not json"), key).body.value("message", "?"),
              "");
}

TEST_F(AdminApi, OnlineNeedsNoKeyAndListsThePlayersOnThisClient) {
    EXPECT_EQ(api.get("/online").body,
              (Json{{"status", "ok"}, {"players", Json::array()}, {"count", 0}}));
    // Logging in through the game itself is what puts `ada` on the list.
    test::sign_up_and_log_in(player, "ada", "secret-one");
    const ApiReply reply = api.get("/online");
    EXPECT_EQ(reply.body, (Json{{"status", "ok"}, {"players", {"ada"}}, {"count", 1}}));
}

// These routes do nothing themselves: even with the right key they answer 400 and name the backend
// route to use instead.
TEST_F(AdminApi, PointerRoutesAnswerFourHundredWithTheirText) {
    const std::pair<ProtectedRoute, const char*> cases[] = {
        {{"POST", "/set_rank"}, "Use backend API /api/player/set-rank"},
        {{"POST", "/reset_password"}, "Use backend API /api/player/reset-password"},
        {{"GET", "/accounts"}, "Use backend API /api/players"},
        {{"POST", "/create_account"}, "Use backend API /api/player/create"},
    };
    for (const auto& [route, text] : cases) {
        const ApiReply reply = api.send(route.method, route.path, key);
        EXPECT_EQ(reply.status, 400) << route.path;
        EXPECT_EQ(reply.body, (Json{{"status", "error"}, {"msg", text}}));
    }
}

// A missing user and a body that does not parse are the caller's error, 400. A name that is not
// online is a normal outcome, 200 with a message, and leaves the client and its player as they
// were.
TEST_F(AdminApi, KickAnswersForNamesNotOnlineAndNeedsAUser) {
    EXPECT_EQ(api.post("/kick", Json::object(), key).status, 400);
    EXPECT_EQ(api.post("/kick", Json::object(), key).body,
              (Json{{"status", "error"}, {"msg", "Missing user"}}));
    EXPECT_EQ(api.post("/kick", std::string("{broken"), key).status, 400);

    test::sign_up_and_log_in(player, "ada", "secret-one");
    const ApiReply reply = api.post("/kick", Json{{"user", "bob"}}, key);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, (Json{{"status", "ok"}, {"msg", "bob not online"}}));
    EXPECT_EQ(online(), (std::set<std::string>{"ada"}));
    EXPECT_FALSE(player->quit_requested.load());
}

// Follows the kick from the reply to the saved file: the console line, the emptied online list,
// the quit request, and then the progress written when the client closes.
TEST_F(AdminApi, KickOfThisClientsPlayerEndsTheClientInOrder) {
    test::sign_up_and_log_in(player, "ada", "secret-one");
    // Set in memory only, so finding 4321 in the file afterwards proves that closing saved it.
    player->game.wave.score = 4321;
    const ApiReply reply = api.post("/kick", Json{{"user", "ada"}}, key);
    EXPECT_EQ(reply.body, (Json{{"status", "ok"}, {"msg", "ada kicked"}}));
    EXPECT_TRUE(console.has_line("[KICK] Kicked by admin"));
    EXPECT_TRUE(online().empty());
    // Already set with no frame run in between; `/shutdown` needs one more frame to get this far.
    EXPECT_TRUE(player->quit_requested.load());
    // The main loop ends; the exit actions (the progress save among them) run on close.
    close_client(*player);
    const Json saved = load_json(folder.path() / "settings" / "account.json", Json::object());
    EXPECT_EQ(saved["progress"].value("score", std::int64_t{0}), 4321) << saved.dump();
}

// The first ban gives only the user, so reason and admin take their defaults. The second gives all
// three and must overwrite the entry, time included, instead of adding another.
TEST_F(AdminApi, BanRecordsTheLocalBanWithItsDefaultsAndASecondBanReplacesIt) {
    const ApiReply first = api.post("/ban", Json{{"user", "bob"}}, key);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, (Json{{"status", "ok"},
                                {"msg", "bob banned"},
                                {"reason", "No reason"},
                                {"admin", "WebPanel"}}));
    EXPECT_TRUE(console.has_line("[BAN] bob | No reason | by WebPanel"));
    const auto ban_file = folder.path() / BANS_FILE;
    Json bans = load_json(ban_file, Json());
    ASSERT_TRUE(bans.contains("bob")) << bans.dump();
    EXPECT_EQ(bans["bob"]["reason"], "No reason");
    // The year comes from the client's test clock, so it holds on whatever day the test runs.
    EXPECT_EQ(bans["bob"]["time"].get<std::string>().substr(0, 4), "2027");

    // More than a second, so a time left over from the first ban could not equal the one expected
    // below.
    player.clock.advance_ms(1500);
    api.post("/ban", Json{{"user", "bob"}, {"reason", "spam"}, {"admin", "ops"}}, key);
    bans = load_json(ban_file, Json());
    EXPECT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans["bob"], (Json{{"reason", "spam"},
                                 {"admin", "ops"},
                                 {"time", iso_utc_time(player->clock.epoch_seconds())}}));
    // Written with an indentation of two spaces.
    std::ifstream in(ban_file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two spaces before the name and four before its fields; the match also requires `reason` to
    // be the first field of the entry.
    EXPECT_NE(text.find("\n  \"bob\": {\n    \"reason\""), std::string::npos) << text;
}

// The ban must be recorded before the player is kicked: when the file cannot be parsed the request
// fails with 500 and the client keeps running. With a readable file the same request bans and then
// ends the client.
TEST_F(AdminApi, BanOfThisClientsPlayerEndsItAndABrokenBanFileFailsWithoutAKick) {
    test::sign_up_and_log_in(player, "ada", "secret-one");
    test::write_file(folder.path() / BANS_FILE, "{not json");
    const ApiReply failed = api.post("/ban", Json{{"user", "ada"}}, key);
    EXPECT_EQ(failed.status, 500);
    EXPECT_FALSE(player->quit_requested.load());

    test::write_file(folder.path() / BANS_FILE, "{}");
    EXPECT_EQ(api.post("/ban", Json{{"user", "ada"}}, key).status, 200);
    EXPECT_TRUE(console.has_line("[KICK] You are banned"));
    EXPECT_TRUE(player->quit_requested.load());
}

// The request only sets a flag, and the main loop turns it into a quit on its next frame. The body
// is empty, as the route needs none.
TEST_F(AdminApi, ShutdownSetsTheFlagAndTheMainLoopEnds) {
    const ApiReply reply = api.post("/shutdown", std::string(), key);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, (Json{{"status", "shutting down"}}));
    EXPECT_TRUE(console.has_line("[WEB] Shutdown requested"));
    EXPECT_TRUE(player->shutdown_flag.load());
    player.frames(1);
    EXPECT_TRUE(player->quit_requested.load());
}

// The login path's server-status screen waits for Escape or recovery; an operator's shutdown
// ends that wait too, and the main loop ends the game.
TEST_F(AdminApi, ShutdownEndsTheServerStatusScreensWait) {
    ASSERT_EQ(server.admin({"maintenance", "on"}), 0);
    // The request has to come from a second thread, because the test thread is held inside the key
    // press below until the shutdown arrives.
    std::jthread operator_request([this] {
        // Gives the test thread time to reach the status screen, so that the shutdown interrupts a
        // wait already under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(api.post("/shutdown", std::string(), key).status, 200);
    });
    player.fill_login("ada", "secret-one");
    player.key(SDLK_RETURN);  // the status screen waits in this frame, until the shutdown
    // Joined before the checks, so the request has been answered and its own expectation has run.
    operator_request.join();
    EXPECT_TRUE(player->shutdown_flag.load());
    player.frames(1);
    EXPECT_TRUE(player->quit_requested.load());
}

// The body is 102,415 bytes: 102,400 of text and 15 around it. The reply is 413 and not the 400
// for a long announcement, so the size of the body is judged before its content.
TEST_F(AdminApi, RequestBodiesOverTheCapAreRefused) {
    const std::string huge = "{\"message\": \"" + std::string(100 * 1024, 'x') + "\"}";
    const ApiReply reply = api.post("/announcement", huge, key);
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(player->game.banner.timer(), 0);
}

// A login here only asks the backend whether the credentials are right. Success adds the name to
// this client's online list, but opens no game for it. The four requests stay within the five that
// the limit allows while the clock stands still.
TEST_F(AdminApi, LoginChecksCredentialsWithTheBackendAndLeavesTheRunningClientAlone) {
    // A second client with its own folder creates bob's account, so `player` itself never logs in.
    test::OnlineClient other(server.host(), folder.path() / "other");
    test::sign_up_and_log_in(other, "bob", "secret-two");

    EXPECT_EQ(api.post("/login", std::string("not json")).body,
              (Json{{"status", "error"}, {"msg", "Missing username or password"}}));
    EXPECT_EQ(api.post("/login", Json{{"user", "bob"}}).status, 400);

    const ApiReply wrong = api.post("/login", Json{{"user", "bob"}, {"password", "nope-nope"}});
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.body.value("status", ""), "error");
    EXPECT_FALSE(wrong.body.value("msg", "").empty());

    const ApiReply right = api.post("/login", Json{{"user", "bob"}, {"password", "secret-two"}});
    EXPECT_EQ(right.status, 200);
    EXPECT_EQ(right.body, (Json{{"status", "ok"}, {"msg", "Login success"}, {"user", "bob"}}));
    EXPECT_EQ(online(), (std::set<std::string>{"bob"}));
    // The country lookup was made for the address of the caller, which is loopback here.
    EXPECT_EQ(geoip.asked_ip(), "127.0.0.1");
    // The running client is not logged in by it and stays where it was.
    EXPECT_EQ(player->game.game_state.load(), GameState::LOGIN);
    EXPECT_EQ(player->backend.nickname.get(), "");
    EXPECT_TRUE(player->online.current_player_data.get().empty());
    // The password went nowhere: not to the log, not to the console.
    for (const std::string& line : get_recent_logs(0)) {
        EXPECT_EQ(line.find("secret-two"), std::string::npos) << line;
    }
    EXPECT_EQ(console.text().find("secret-two"), std::string::npos);
}

TEST_F(AdminApi, LoginChecksOpenNoSessionSoThePlayersOwnGameKeepsItsOwn) {
    test::OnlineClient other(server.host(), folder.path() / "other");
    test::sign_up_and_log_in(other, "bob", "secret-two");
    // More checks than the account may hold sessions (10): each one used to open a session,
    // and the eleventh pushed bob's running game out of its own.
    for (int i = 0; i < 12; ++i) {
        player.clock.advance_ms(12'000);  // past this API's own limit per caller
        ASSERT_EQ(api.post("/login", Json{{"user", "bob"}, {"password", "secret-two"}}).status, 200)
            << i;
    }
    // Uses the session that `other` got at its own login; an `ok` shows that the twelve checks did
    // not displace it.
    const auto reply = ws_request(other->online.addresses, "load_settings",
                                  player_auth_payload(*other, Json::object()), 5.0);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("status", ""), "ok") << reply->dump();
}

// All five rows answer 403, so the status text tells them apart. `ru` and `IR` are both refused,
// so letter case does not matter, and the message repeats the code as it came. Another country, a
// reply without one and a reply that does not parse all go on to the credentials, which fail
// because nobody has that account.
TEST_F(AdminApi, LoginOfABannedCountryIsRefusedAndAFailedLookupLetsItThrough) {
    struct Case {
        const char* geoip_reply;
        int status;
        const char* reply_status;
        const char* msg;
    };
    const Case cases[] = {
        {R"({"country": "ru"})", 403, "banned", "Players from ru are not allowed"},
        {R"({"country": "IR"})", 403, "banned", "Players from IR are not allowed"},
        {R"({"country": "DE"})", 403, "error", "Invalid username or password"},
        {R"({"city": "nowhere"})", 403, "error", "Invalid username or password"},
        {"garbage", 403, "error", "Invalid username or password"},
    };
    for (const Case& c : cases) {
        geoip.answer(c.geoip_reply);
        // At one attempt per 12 seconds, 60 seconds restore all five.
        player.clock.advance_ms(60'000);  // past the login limit
        const ApiReply reply =
            api.post("/login", Json{{"user", "nobody"}, {"password", "whatever1"}});
        EXPECT_EQ(reply.status, c.status) << c.geoip_reply;
        EXPECT_EQ(reply.body.value("status", ""), c.reply_status) << c.geoip_reply;
        if (std::string(c.reply_status) == "banned") {
            EXPECT_EQ(reply.body.value("msg", ""), c.msg);
        }
    }
    // The console shows the lookup's reply parsed and written out again, hence no space after the
    // colon.
    EXPECT_NE(console.text().find("API Response: {\"country\":\"ru\"}"), std::string::npos)
        << console.text();
}

// Five attempts may come at once and the sixth gets 429. After that each 12 seconds on the
// client's clock earn one more: `guess6` reaches the credentials check and `guess7` is limited
// again.
TEST_F(AdminApi, LoginIsLimitedPerCallerAddress) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(api.post("/login", Json{{"user", "x"}, {"password", "guess" + std::to_string(i)}})
                      .status,
                  403);
    }
    const ApiReply limited = api.post("/login", Json{{"user", "x"}, {"password", "guess5"}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body.value("status", ""), "error");
    player.clock.advance_ms(12'000);  // one more attempt earned
    EXPECT_EQ(api.post("/login", Json{{"user", "x"}, {"password", "guess6"}}).status, 403);
    EXPECT_EQ(api.post("/login", Json{{"user", "x"}, {"password", "guess7"}}).status, 429);
}

// One request with the headers given as they are (Host and Origin included): what a browser
// page, or a page after DNS rebinding, sends.
ApiReply send_as(std::uint16_t port, const std::string& method, const std::string& path,
                 const httplib::Headers& headers, const std::string& body = "",
                 const std::string& content_type = "") {
    // A new connection per request; the library adds its own Host header only when the given
    // headers have none, so the one under test is sent as written.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // Any method other than GET goes out as a POST.
    httplib::Result result = method == "GET"
                                 ? client.Get(path.c_str(), headers)
                                 : client.Post(path.c_str(), headers, body, content_type.c_str());
    ApiReply reply;
    // Without a response the reply stays as constructed, and the caller's status check reports it.
    if (result) {
        reply.status = result->status;
        reply.raw = result->body;
        // The last argument turns exceptions off: text that is not JSON becomes a discarded value,
        // which equals no expected body.
        reply.body = Json::parse(result->body, nullptr, false);
    }
    return reply;
}

// Covers three checks: the Host must name this API with its port, an Origin that is not configured
// is refused, and a POST body must be declared as JSON. The right key does not lift the last one,
// as the `text/plain` announcement shows. In the final row the media type is matched without
// regard to case or charset, and the 200 is the usual answer for a user who is not online.
TEST_F(AdminApi, RequestsAWebPageCanMakeAreRefused) {
    const std::uint16_t port = player->staff->admin_api_port;
    // The port is chosen at run time, so the accepted Host values have to be built from it.
    const std::string own = "127.0.0.1:" + std::to_string(port);
    const std::string login = Json{{"user", "bob"}, {"password", "guess-one"}}.dump();
    const std::string banner = Json{{"message", "from a page"}}.dump();
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;
        std::string content_type;
        int status;
        std::string msg;  // empty: any
    };
    const std::string host_refused = "Host not allowed";
    const std::string origin_refused = "Cross-origin requests are not allowed";
    const std::string not_json = "Content-Type must be application/json";
    const Case cases[] = {
        {"the bound address", "GET", "/online", {{"Host", own}}, "", "", 200, ""},
        {"localhost",
         "GET",
         "/online",
         {{"Host", "localhost:" + std::to_string(port)}},
         "",
         "",
         200,
         ""},
        {"LOCALHOST",
         "GET",
         "/online",
         {{"Host", "LOCALHOST:" + std::to_string(port)}},
         "",
         "",
         200,
         ""},
        {"a rebound name",
         "GET",
         "/online",
         {{"Host", "attacker.example:" + std::to_string(port)}},
         "",
         "",
         403,
         host_refused},
        {"a rebound name without a port",
         "GET",
         "/online",
         {{"Host", "attacker.example"}},
         "",
         "",
         403,
         host_refused},
        {"another port", "GET", "/online", {{"Host", "127.0.0.1:1"}}, "", "", 403, host_refused},
        {"no port", "GET", "/online", {{"Host", "127.0.0.1"}}, "", "", 403, host_refused},
        {"another loopback address",
         "GET",
         "/online",
         {{"Host", "[::1]:" + std::to_string(port)}},
         "",
         "",
         403,
         host_refused},
        {"a page's origin",
         "GET",
         "/online",
         {{"Host", own}, {"Origin", "https://evil.example"}},
         "",
         "",
         403,
         origin_refused},
        {"an opaque origin",
         "POST",
         "/login",
         {{"Host", own}, {"Origin", "null"}},
         login,
         "application/json",
         403,
         origin_refused},
        {"a text/plain login",
         "POST",
         "/login",
         {{"Host", own}},
         login,
         "text/plain",
         415,
         not_json},
        {"a form login",
         "POST",
         "/login",
         {{"Host", own}},
         "user=bob&password=guess-one",
         "application/x-www-form-urlencoded",
         415,
         not_json},
        {"a text/plain announcement with the key",
         "POST",
         "/announcement",
         {{"Host", own}, {"X-Api-Key", key}},
         banner,
         "text/plain",
         415,
         not_json},
        {"JSON with a charset",
         "POST",
         "/kick",
         {{"Host", own}, {"X-Api-Key", key}},
         Json{{"user", "bob"}}.dump(),
         "Application/JSON; charset=utf-8",
         200,
         ""},
    };
    for (const auto& c : cases) {
        const ApiReply reply = send_as(port, c.method, c.path, c.headers, c.body, c.content_type);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
        // The rows without a message are the ones answered with 200.
        if (!c.msg.empty()) {
            EXPECT_EQ(reply.body, (Json{{"status", "error"}, {"msg", c.msg}})) << c.what;
        }
    }
    // Nothing the refused requests carried acted: no banner, nobody online, and the login
    // limit untouched (five attempts still answered by the backend).
    EXPECT_EQ(player->game.banner.timer(), 0);
    EXPECT_TRUE(online().empty());
    // Three of the refused rows were logins. Had one of them used up an attempt, the fifth login
    // here would get 429 instead of 403.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(api.post("/login", Json{{"user", "x"}, {"password", "guess" + std::to_string(i)}})
                      .status,
                  403)
            << i;
    }
}

// Hands requests straight to the handler with a context filled in by hand, so origins can be
// configured without starting another client.
TEST_F(AdminApi, AConfiguredOriginIsAnsweredWithItsCorsHeaders) {
    AdminApiContext context{*player, {}, {}};
    // Must equal the port in the Host header built below, or the Host check would answer 403
    // before the origin is looked at.
    context.bound_port = 5055;
    context.allowed_origins = {"https://panel.example.org"};
    auto request = [](std::string method, std::string origin) {
        HttpServerRequest r;
        r.method = std::move(method);
        r.path = "/online";
        r.remote_address = "127.0.0.1";
        r.headers = {{"Host", "127.0.0.1:5055"}, {"Origin", std::move(origin)}};
        return r;
    };
    // Gives the first header of exactly that name, letter case included, or an empty string when
    // there is none.
    auto header_of = [](const HttpServerReply& reply, const std::string& name) {
        for (const auto& [key, value] : reply.headers) {
            if (key == name) {
                return value;
            }
        }
        return std::string();
    };
    // The preflight: a browser asks first whether a page may send a JSON content type and the
    // `X-Api-Key` header, so the answer has to list both.
    const auto asked =
        handle_admin_request(context, request("OPTIONS", "https://panel.example.org"));
    EXPECT_EQ(asked.status, 204);
    EXPECT_EQ(header_of(asked, "Access-Control-Allow-Origin"), "https://panel.example.org");
    EXPECT_EQ(header_of(asked, "Access-Control-Allow-Headers"), "Content-Type, X-Api-Key");
    // The real reply has to carry the origin header as well, or the browser withholds the body
    // from the page.
    const auto got = handle_admin_request(context, request("GET", "https://panel.example.org"));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(header_of(got, "Access-Control-Allow-Origin"), "https://panel.example.org");
    EXPECT_EQ(handle_admin_request(context, request("GET", "https://other.example.org")).status,
              403);
    // The star lets in the very origin that was refused a moment ago.
    context.allowed_origins = {"*"};
    EXPECT_EQ(handle_admin_request(context, request("GET", "https://other.example.org")).status,
              200);
}

// Checks the Host rule on its own, with the API on port 5055. The port must be present and equal,
// and the host is compared whole, so a longer name that merely begins with the bound address
// fails. When the API is bound to a wildcard address, address literals pass, but a machine name
// such as `lan-pc` does not. An IPv6 literal needs its closing bracket.
TEST(AdminApiHost, OnlyTheApisOwnAddressOrLocalhostWithItsPort) {
    struct Case {
        const char* host;
        const char* bound;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:5055", "127.0.0.1", true},
        {"localhost:5055", "127.0.0.1", true},
        {"localhost:5056", "127.0.0.1", false},
        {"127.0.0.1", "127.0.0.1", false},
        {"rebound.example:5055", "127.0.0.1", false},
        {"127.0.0.1.rebound.example:5055", "127.0.0.1", false},
        {"192.168.1.5:5055", "127.0.0.1", false},
        {"192.168.1.5:5055", "0.0.0.0", true},
        {"[fe80::1]:5055", "::", true},
        {"[::1]:5055", "::1", true},
        {"[::1:5055", "::1", false},
        {"lan-pc:5055", "0.0.0.0", false},
        {"", "127.0.0.1", false},
        {":5055", "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(admin_host_allowed(c.host, c.bound, 5055), c.allowed) << c.host << " " << c.bound;
    }
}

// With no key configured there is nothing a caller could present correctly, so neither a missing
// key nor an empty one may count as a match.
TEST(AdminApiKeyless, WithNoKeyConfiguredEveryProtectedRouteRefuses) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient player(server.host(), folder.path());
    AdminApiCaller api(test::wait_for_admin_api(*player));
    for (const auto& route : PROTECTED_ROUTES) {
        for (const std::optional<std::string>& presented :
             {std::optional<std::string>(), std::optional<std::string>("")}) {
            EXPECT_EQ(api.send(route.method, route.path, presented).status, 403) << route.path;
        }
    }
    // A route without a key still answers, so the refusals above came from the key check of a
    // working API.
    EXPECT_EQ(api.get("/online").status, 200);
    EXPECT_FALSE(player->shutdown_flag.load());
}

// The first client holds a port and the second is told to use the same one. Failing to bind must
// cost the second client only its admin API, not the game.
TEST(AdminApiPort, ATakenPortLeavesTheGameRunningWithoutTheApi) {
    OnlineServer server;
    test::TempDir folder;
    OnlineClient first(server.host(), folder.path() / "first");
    const std::uint16_t taken = test::wait_for_admin_api(*first);
    // Zero would leave no occupied port for the second client to run into.
    ASSERT_NE(taken, 0);
    DeploymentSettings same_port;
    same_port.admin_api_port = taken;
    OnlineClient second(server.host(), folder.path() / "second", same_port);
    // The thread gives up with one log line; the game goes on.
    const auto logged = [] {
        for (const std::string& line : get_recent_logs(0)) {
            if (line.find("Admin API not started") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The API starts on its own thread, so the log line may take several frames to appear.
    EXPECT_TRUE(second.frames_until(logged));
    EXPECT_EQ(second->staff->admin_api_port.load(), 0);
    // Further frames show that the main loop carries on after the failure and does not quit late.
    second.frames(3);
    EXPECT_FALSE(second->quit_requested.load());
    EXPECT_EQ(second->game.game_state.load(), GameState::LOGIN);
    // The first client's API still answers.
    EXPECT_EQ(AdminApiCaller(taken).get("/online").status, 200);
}

}  // namespace
}  // namespace kelvaro
