/*
 * Checks the rules of matches run by the server without any network: reading and limiting inputs,
 * ticking a match to its end, and booking its sessions and coins. Time is passed in as a number of
 * seconds, so the tests step it by hand and never wait. A match takes inputs, turns each tick into
 * a JSON frame, and hands out books that MatchRecords pays and closes against a database. The
 * match tests look only at the frames and books; the record tests fill in books by hand and read
 * the stores afterwards.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "server/matches/match_input.h"
#include "server/matches/match_limits.h"
#include "server/matches/match_records.h"
#include "server/matches/match_scenery.h"
#include "server/matches/server_match.h"
#include "server/storage/player_store.h"
#include "support/temp_dir.h"

namespace kelvaro::server {
namespace {

constexpr double START = 1'800'000'000.0;
constexpr double TICK = 1.0 / SERVER_MATCH_TICK_RATE;

TEST(MatchInputs, KeysAreHeldOnlyWhenTrueAndThePointerStaysInTheField) {
    struct Case {
        const char* what;
        Json payload;
        bool left;
        int mouse_x;
        int mouse_y;
    };
    // The field is 900 by 700, so the pointer is held within 0 to 899 and 0 to 699, and a missing
    // or non-numeric coordinate falls back to the middle, 450, 350. 1e300 does not fit an int, so
    // the value has to be limited before it is converted. A key counts as held only for a JSON
    // true, not for 1 or "true".
    const Case cases[] = {
        {"plain", {{"left", true}, {"mouse_x", 120}, {"mouse_y", 340}}, true, 120, 340},
        {"a key as a number", {{"left", 1}, {"mouse_x", 1}, {"mouse_y", 2}}, false, 1, 2},
        {"a key as text", {{"left", "true"}}, false, 450, 350},
        {"far right and below", {{"mouse_x", 50'000}, {"mouse_y", 1e300}}, false, 899, 699},
        {"left of and above the field", {{"mouse_x", -20}, {"mouse_y", -1e300}}, false, 0, 0},
        {"fractions are cut", {{"mouse_x", 3.9}, {"mouse_y", 698.99}}, false, 3, 698},
        {"not numbers", {{"mouse_x", "12"}, {"mouse_y", nullptr}}, false, 450, 350},
        {"nothing", Json::object(), false, 450, 350},
    };
    for (const Case& c : cases) {
        const MatchInput input = read_match_input(c.payload);
        EXPECT_EQ(input.left, c.left) << c.what;
        EXPECT_FALSE(input.shoot) << c.what;
        EXPECT_EQ(input.mouse_x, c.mouse_x) << c.what;
        EXPECT_EQ(input.mouse_y, c.mouse_y) << c.what;
    }
}

TEST(MatchInputs, TheBucketTakesABurstThenRefillsAtItsRate) {
    InputBucket bucket(15, 40);
    int taken = 0;
    for (int i = 0; i < 100; ++i) {
        taken += bucket.take(START) ? 1 : 0;
    }
    EXPECT_EQ(taken, 15);
    taken = 0;
    for (int i = 0; i < 100; ++i) {
        // 0.125 seconds at 40 a second refill 0.125 * 40 = 5 uses. Both times are exact as
        // doubles, so rounding cannot change the count.
        taken += bucket.take(START + 0.125) ? 1 : 0;
    }
    EXPECT_EQ(taken, 5) << "40 a second";
    EXPECT_FALSE(bucket.take(START)) << "time going back gives nothing";
}

// Members get the ids 1, 2 and so on in the order of `names`; the tests use these ids for
// take_input and mark_gone. The match itself has id 7, which its frames repeat.
ServerMatch match_of(const std::vector<std::string>& names, const std::string& map = "grass") {
    std::vector<MatchMemberInfo> members;
    std::int64_t id = 1;
    for (const auto& name : names) {
        members.push_back({id, name, "blue", "player", 100 + id});
        ++id;
    }
    return ServerMatch(7, map, members, server_match_scenery(map), START, 12345);
}

// The pointer refers into `data`, so it must not be used after `data` is assigned again or
// destroyed.
const Json* bot_in(const Json& data) {
    return data["bots"].empty() ? nullptr : &data["bots"][0];
}

TEST(ServerMatchRules, APlayerWhoFightsScoresKillsUntilTheEnemiesFinishIt) {
    ServerMatch match = match_of({"amy"});
    double now = START;
    Json data;
    bool over = false;
    // The limit of 18,000 ticks makes a match that never ends fail the test instead of hanging it.
    for (int tick = 0; tick < 30 * 600 && !over; ++tick) {
        MatchInput input;
        input.left = (tick / 20) % 2 == 0;  // back and forth, so it shoots
        input.right = !input.left;
        input.shoot = tick % 2 == 0;  // one shot per press
        // `data` is still null before the first frame, and a const lookup of "bots" needs an
        // object. From then on the aim uses the frame of the tick before.
        if (const Json* bot = data.is_object() ? bot_in(data) : nullptr) {
            input.mouse_x = bot->value("x", 0) + bot->value("w", 32) / 2;
            input.mouse_y = bot->value("y", 0) + bot->value("h", 32) / 2;
        }
        EXPECT_EQ(match.take_input(1, input, now), InputVerdict::Taken);
        const ServerMatch::Tick result = match.tick(now);
        ASSERT_TRUE(result.frame);
        const Json event = Json::parse(*result.frame);
        EXPECT_EQ(event["type"], "match_state");
        EXPECT_EQ(event["id"], 7);
        data = event["data"];
        over = result.over;
        now += TICK;
    }
    ASSERT_TRUE(over) << "the enemies end it";
    EXPECT_EQ(data["reason"], "all_dead");
    EXPECT_TRUE(data["match_over"].get<bool>());
    EXPECT_EQ(data["players"][0]["health"], 0);
    EXPECT_FALSE(match.tick(now).frame) << "nothing after the last state";
    EXPECT_EQ(match.take_input(1, MatchInput{}, now), InputVerdict::Over);

    // The books are taken for the first time after the end, so the unpaid coins cover the whole
    // match and equal the total kills. Each taking clears the unpaid coins and the end flag, so a
    // caller must pay what it took or it is lost.
    const MatchBooks books = match.take_books();
    ASSERT_EQ(books.members.size(), 1u);
    EXPECT_TRUE(books.over);
    EXPECT_GT(books.members[0].kills, 0);
    EXPECT_EQ(books.members[0].unpaid_kill_coins, books.members[0].kills) << "1 a bot";
    EXPECT_EQ(books.score, 10 * books.members[0].kills);
    const MatchBooks again = match.take_books();
    EXPECT_FALSE(again.over) << "the end is booked once";
    EXPECT_EQ(again.members[0].unpaid_kill_coins, 0) << "and every coin once";
}

TEST(ServerMatchRules, TheMatchEndsWhenEachPlayerIsDeadOrGone) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> gone;
        const char* finish;
        const char* reason;
    };
    // An empty `finish` means that finish is not called, and an empty `reason` means that the
    // match goes on. Marking an id that is no member, such as 9, changes nothing.
    const Case cases[] = {
        {"one of two gone", {1}, "", ""},
        {"both gone", {1, 2}, "", "all_gone"},
        {"the lobby closes", {}, "lobby_closed", "lobby_closed"},
        {"a stranger is no member", {9}, "", ""},
    };
    for (const Case& c : cases) {
        ServerMatch match = match_of({"amy", "bob"});
        for (const auto id : c.gone) {
            match.mark_gone(id);
        }
        if (*c.finish) {
            match.finish(c.finish);
        }
        // Neither mark_gone nor finish returns a frame; the next tick reports the end and its
        // reason.
        const ServerMatch::Tick tick = match.tick(START);
        ASSERT_TRUE(tick.frame) << c.what;
        const Json data = Json::parse(*tick.frame)["data"];
        EXPECT_EQ(tick.over, *c.reason != '\0') << c.what;
        EXPECT_EQ(data.value("reason", std::string()), c.reason) << c.what;
        // This also runs when both players are gone and the match is over, where the answer is
        // still NotAMember and not Over: membership is decided first.
        if (!c.gone.empty() && c.gone[0] == 1) {
            EXPECT_EQ(match.take_input(1, MatchInput{}, START), InputVerdict::NotAMember)
                << c.what << ": a gone member's input is not taken";
        }
    }
}

TEST(ServerMatchRules, AMatchWithNothingLeftToFightEndsAfterAMinute) {
    struct Case {
        const char* what;
        std::vector<std::string> players;
        const char* map;
        std::vector<std::int64_t> gone;
        const char* reason_by_then;  // after a minute and a second of ticks; "" still running
    };
    const Case cases[] = {
        {"alone on the map without enemies", {"amy"}, "pvp", {}, "no_opponents"},
        {"the last one left there", {"amy", "bob"}, "pvp", {2}, "no_opponents"},
        {"two who can still fight", {"amy", "bob"}, "pvp", {}, ""},
        {"alone among enemies", {"amy"}, "grass", {}, ""},
    };
    for (const Case& c : cases) {
        ServerMatch match = match_of(c.players, c.map);
        for (const auto id : c.gone) {
            match.mark_gone(id);
        }
        std::string reason;
        bool over = false;
        double now = START;
        int ticks = 0;
        // The extra second leaves room for the rounding that builds up as TICK is added again and
        // again.
        for (; !over && now < START + MATCH_ALONE_SECONDS + 1; now += TICK, ++ticks) {
            const ServerMatch::Tick tick = match.tick(now);
            ASSERT_TRUE(tick.frame) << c.what;
            over = tick.over;
            reason = Json::parse(*tick.frame)["data"].value("reason", std::string());
        }
        if (*c.reason_by_then != '\0') {
            EXPECT_TRUE(over) << c.what;
            EXPECT_EQ(reason, c.reason_by_then) << c.what;
            EXPECT_GE(now - START, MATCH_ALONE_SECONDS) << c.what << ": not before the minute";
        } else {
            // Among enemies the idle player may die within this time, so only the reason is
            // checked, not that the match is still running.
            EXPECT_NE(reason, "no_opponents") << c.what;
        }
    }
}

TEST(ServerMatchRules, PlayersMoveAgainstTheMapsScenery) {
    const auto scenery = server_match_scenery("grass");
    ASSERT_FALSE(scenery->empty()) << "grass has houses and trees";
    // This compares the pointers and not the contents, so both calls must return the same scenery
    // object.
    EXPECT_EQ(server_match_scenery("grass"), scenery) << "worked out once per map";
    EXPECT_TRUE(server_match_scenery("desert")->size() < scenery->size()) << "no trees on sand";
}

// The order of the members matters: each store needs the database before it, and the database
// needs its folder. They are destroyed in reverse, so the database closes before the folder goes.
struct Books {
    test::TempDir dir;
    Database db{database_path(dir.path())};
    PlayerStore players{db};
    GameSessionStore sessions{db};
    CoinStore coins{db};
    MatchRecords records{db, sessions, coins};
    std::int64_t amy = players.create("amy", "x", "h", START);
};

TEST(MatchRecordsBooks, KillCoinsArePaidAsTheMatchGoesAndTheRunEndsWithItsFigures) {
    Books b;
    const auto session = b.records.open_session(b.amy, "grass", START);
    MatchBooks books;
    books.members.push_back({b.amy, session, 3, 3, 0});
    b.records.pay(books, START + 5);
    EXPECT_EQ(b.coins.balance(b.amy), 3);
    // The first figure is what is still to be paid and the second the running total of kills.
    // Paying 3 and then 2 gives 5 coins; paying the totals would give 3 + 5 = 8.
    books.members[0] = {b.amy, session, 2, 5, 1};
    books.over = true;
    books.score = 50;
    b.records.pay(books, START + 10);
    // close ends the session after the last payment, and since the match ended it, the session is
    // not marked as closed by the server.
    b.records.close(books, START + 10);
    EXPECT_EQ(b.coins.balance(b.amy), 5);
    const auto row = b.sessions.find(session);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->ended_at.has_value());
    EXPECT_FALSE(row->closed_by_server);
    EXPECT_EQ(row->kill_coins, 5);
}

TEST(MatchRecordsBooks, AServerStartClosesOnlyTheMatchSessionsLeftOpen) {
    Books b;
    const auto in_match = b.records.open_session(b.amy, "grass", START);
    MatchBooks books;
    books.members.push_back({b.amy, in_match, 4, 4, 0});
    // This payment is the session's last activity, so the later cleanup dates the end START + 3
    // and not START + 100, when it runs.
    b.records.pay(books, START + 3);
    const auto single_play = b.sessions.start(b.amy, "snow", "[]", START + 4);

    EXPECT_EQ(b.records.close_unfinished(START + 100), 1);
    const auto closed = b.sessions.find(in_match);
    ASSERT_TRUE(closed && closed->ended_at);
    EXPECT_TRUE(closed->closed_by_server);
    EXPECT_EQ(*closed->ended_at, START + 3) << "where its last activity was";
    EXPECT_FALSE(b.sessions.find(single_play)->ended_at) << "single play is not touched";
    EXPECT_EQ(b.coins.balance(b.amy), 4) << "what was paid stays paid";
    // Sessions already closed are not counted or changed again, so running the cleanup twice does
    // no harm.
    EXPECT_EQ(b.records.close_unfinished(START + 200), 0);
}

}  // namespace
}  // namespace kelvaro::server
