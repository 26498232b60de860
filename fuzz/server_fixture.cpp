/*
 * Builds a single backend for the whole process, with its stores, password queue, match runner and
 * handlers, and lends its dispatcher and router to the fuzz targets. The first call to
 * server_fixture() constructs it, which registers the handlers, creates the two accounts and opens
 * their sessions. For each input, restore_accounts() must run before with_tokens(), because the
 * latter pastes in whatever tokens the former left behind. Only bans and sessions of the two
 * accounts are put right between inputs; other rows, lobbies and matches carry over.
 */
#include "server_fixture.h"

#include <optional>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "server/accounts/account_handlers.h"
#include "server/availability/availability_handlers.h"
#include "server/coins/coin_routes.h"
#include "server/credentials/hash_queue.h"
#include "server/credentials/login_limits.h"
#include "server/credentials/login_throttle.h"
#include "server/economy/economy_handlers.h"
#include "server/lobbies/lobby_handlers.h"
#include "server/matches/match_handlers.h"
#include "server/moderation/moderation_handlers.h"
#include "server/moderation/report_handlers.h"
#include "server/progress/progress_handlers.h"
#include "server/push/push_handlers.h"
#include "server/ranking/ranking_handlers.h"
#include "server/server_services.h"
#include "server/social/profile_about_handler.h"
#include "server/social/social_handlers.h"
#include "server/storage/database.h"
#include "server/storage/lobby_id_store.h"

namespace kelvaro::fuzz {

namespace {

using namespace kelvaro::server;

// A push connection that drops what it is sent, so "identify", chat lines and bans have a
// connection to act on.
struct DroppingConnection final : PushConnection {
    void push_shared(std::shared_ptr<const std::string>) override {}
    void close() override {}
};

// Members are initialised in the order they are declared, and many take a reference to an earlier
// one: the stores need `database`, `throttle` needs `limits`, and `services` binds nearly all of
// them. Keep a new member below whatever it refers to.
struct Backend {
    ManualClock clock{0, 1'800'000'000.0};
    Database database{database_path(scratch_dir() / "server")};
    PlayerStore players{database};
    SessionStore sessions{database};
    ServerValues values{database};
    PasswordHasher hasher{PasswordLimits::minimum(), 1};
    GameSessionStore game_sessions{database};
    CoinStore coins{database};
    RedeemCodeStore codes{database};
    SummerLedger summer{database};
    EventLogStore events{database};
    WebhookForwarder webhook{""};
    ConnectionRegistry connections;
    LobbyIdStore lobby_ids{database};
    FriendStore friends{database};
    RankingStore ranking{database};
    ReportStore reports{database};
    // Without its threads: matches start and take inputs, nothing ticks.
    ServerMatchRunner match_runner{MatchRunnerParts{clock, players, connections,
                                                    MatchRecords(database, game_sessions, coins)}};
    LobbyHall lobbies{LobbyLimits{}, connections, match_runner};
    // Limits high enough that fuzzed failures never lock the two accounts out.
    LoginLimits limits = generous_limits();
    LoginThrottle throttle{limits};
    HashQueue hash_queue{1, HashQueue::Limits{limits.queue_max, limits.queue_max_per_address},
                         [this](std::uint64_t id) { return connections.contains(id); }};
    // A pace fuzzed actions never reach: the inputs are what is being tried, not their speed.
    RateLimiter push_actions{RateRule{1e9, 1}};
    ServerServices services{clock,         players, sessions, values,  hasher,  connections,
                            game_sessions, coins,   codes,    events,  webhook, hash_queue,
                            throttle,      summer,  ranking,  friends, reports, push_actions};

    // Static because it runs as a member initialiser, while the Backend is still being built.
    // Fields not set here keep their LoginLimits defaults.
    static LoginLimits generous_limits() {
        LoginLimits l;
        l.queue_max = 1'000;
        l.queue_max_per_address = 1'000;
        l.failures_per_account = 1'000'000'000;
        l.failures_per_address = 1'000'000'000;
        l.signups_per_address = 1'000'000'000;
        return l;
    }
    RpcDispatcher dispatcher;
    HttpRouter router;
    std::shared_ptr<DroppingConnection> push = std::make_shared<DroppingConnection>();
    // `push` has to be declared above this line, since it is registered here. RPC requests carry
    // this id, and the hash queue looks it up to see whether their connection is still open.
    std::uint64_t connection_id = connections.add(push);
    // Both tokens are empty until restore() first runs; session_of() takes an empty one to mean
    // that no session was opened yet.
    std::string token;
    std::string staff_token;

    Backend() {
        add_availability_handlers(dispatcher, services);
        add_account_handlers(dispatcher, services);
        add_profile_about_handler(dispatcher, services);
        add_progress_handlers(dispatcher, services);
        add_push_handlers(dispatcher, services, lobby_members(lobbies));
        add_lobby_handlers(dispatcher, services, lobbies, lobby_ids);
        add_moderation_handlers(dispatcher, services);
        add_report_handlers(dispatcher, services);
        add_match_handlers(dispatcher, services, match_runner);
        add_economy_handlers(dispatcher, services);
        add_social_handlers(dispatcher, services);
        add_availability_routes(router, services);
        add_coin_routes(router, services);
        add_ranking_handlers(dispatcher, router, services);
        // The accounts go straight into the store, without the signup handler, its throttle or the
        // hash queue. They must exist before restore(), which looks up their ids.
        players.create("fuzzer", hasher.hash("fuzz-password"), "hwid", clock.epoch_seconds());
        players.create("fuzzstaff", hasher.hash("fuzz-password"), "hwid", clock.epoch_seconds());
        players.set_rank("fuzzstaff", "owner");
        restore();
    }

    // Returns `current` while it still works, else a fresh token. If an input bans "fuzzer", the
    // check fails, the ban is lifted and a new session replaces the old token. `name` must be an
    // existing account, as the lookup result is used directly.
    std::string session_of(const std::string& name, std::string current) {
        // A valid session means not banned: the check is a read, cheaper than an unban.
        if (!current.empty() && sessions.check(name, current, clock.epoch_seconds())) {
            return current;
        }
        // The ban goes first: a session opened under it would fail the check above on the next
        // input.
        players.unban(name);
        return sessions.open(players.find(name)->id, clock.epoch_seconds());
    }

    void restore() {
        token = session_of("fuzzer", token);
        staff_token = session_of("fuzzstaff", staff_token);
    }
};

Backend& backend() {
    static Backend instance;
    return instance;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // expanded again. `from` must not be empty, or the loop would never end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

void ServerFixture::restore_accounts() {
    backend().restore();
}

std::string ServerFixture::with_tokens(std::string text) const {
    // "@token" does not occur inside "@stafftoken", so neither pass damages the other's
    // placeholder.
    replace_all(text, "@stafftoken", backend().staff_token);
    replace_all(text, "@token", backend().token);
    return text;
}

ServerFixture& server_fixture() {
    // The fixture holds references into the Backend. Calling backend() in this initialiser
    // completes the Backend first, so it is also destroyed after the fixture.
    static ServerFixture fixture{backend().dispatcher, backend().router, backend().connection_id};
    return fixture;
}

}  // namespace kelvaro::fuzz
