/*
 * Checks the leaderboard, the polls and the limit on how far a saved score may rise, by sending
 * requests and operator commands to a test server and comparing the replies. googletest builds a
 * new fixture for each TEST_F, so each of those tests has a server object of its own. The score
 * tests follow one path: play_run records kills, save claims a score and level, and record_of
 * reads back what the server kept. Two tests go without the fixture: one asks SQLite how it would
 * run the leaderboard query, the other calls the score rules directly.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "server/progress/score_bound.h"
#include "server/storage/database.h"
#include "server/storage/ranking_store.h"
#include "server_test_client.h"
#include "services/daily_quest_draw.h"
#include "services/quest_pool.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::call;
using test::TestAccount;

struct RankingFixture : ::testing::Test {
    test::TestBackendServer server;
    test::TempDir files;

    // The status check is an EXPECT, so the body is returned even after a mismatch and the caller
    // can still examine its message. Refusals such as a repeated vote come with HTTP 200 and show
    // only in the body, so the default status does not mean that the vote counted.
    Json vote(const TestAccount& account, const std::string& poll, Json option,
              int expected_status = 200) {
        const auto reply =
            test::post(server, "/polls/" + poll + "/vote", account.with({{"option_id", option}}));
        EXPECT_EQ(reply.status, expected_status) << reply.body.dump();
        return reply.body;
    }
    Json polls() {
        const auto reply = test::get(server, "/polls");
        EXPECT_EQ(reply.status, 200);
        return reply.body["polls"];
    }
    // `words` holds the question, how long the poll stays open ("2d", "30m" or "never") and then
    // the option labels, in the order the command line takes them.
    std::string create_poll(const std::vector<std::string>& words) {
        std::vector<std::string> args{"polls", "create"};
        args.insert(args.end(), words.begin(), words.end());
        std::string out;
        EXPECT_EQ(server.admin(args, &out), 0) << out;
        // "poll ID created"
        return out.substr(5, out.find(" created") - 5);
    }
    // A run on `map` whose kills were reported and credited.
    void play_run(const TestAccount& account, const std::string& map, int kill_coins) {
        // ASSERT works here only because the helper returns void. A failure leaves the helper but
        // not the test that called it, which then goes on without the run.
        ASSERT_EQ(call(server, "session_start", account.with({{"map", map}}))["status"], "ok");
        const auto reply = test::post(server, "/api/coins/earn",
                                      account.with({{"amount", kill_coins}, {"reason", "kills"}}));
        ASSERT_EQ(reply.status, 200) << reply.body.dump();
    }
    Json save(const TestAccount& account, Json fields) {
        return call(server, "player_update", account.with(std::move(fields)));
    }
    Json record_of(const std::string& name) {
        return call(server, "get_player", {{"username", name}})["player"];
    }
    // The score quests of the server clock's day: every save may count on them.
    std::int64_t quest_allowance() {
        std::int64_t total = 0;
        // The date comes from the server's clock, not the machine's, so the sum fits whichever
        // quests that day draws. Each drawn id must be in the quest pool, since the result is
        // dereferenced at once.
        for (const auto& id : daily_quest_ids(utc_date_text(server.clock().epoch_seconds()))) {
            total += find_quest(id)->reward_score;
        }
        return total;
    }
};

// The banned account has the highest score, 45 * 10 = 450, so it would head the list if the ban
// did not remove it.
TEST_F(RankingFixture, LeaderboardOrdersByScoreAndLeavesBannedAccountsOut) {
    const auto low = test::login_account(server, "low");
    const auto top = test::login_account(server, "top");
    const auto mid = test::login_account(server, "mid");
    const auto cheat = test::login_account(server, "cheat");
    for (const auto& [account, kills] :
         {std::pair{low, 3}, std::pair{top, 40}, std::pair{mid, 12}, std::pair{cheat, 45}}) {
        play_run(account, "grass", kills);
        // 40 kills claim score 400 and level 40 / 10 + 1 = 5, which is also what the score gives
        // as 400 / 100 + 1. Keeping the two in step matters, because a level above what the score
        // supports is refused.
        ASSERT_EQ(save(account, {{"score", kills * 10}, {"level", kills / 10 + 1}})["status"],
                  "ok");
    }
    ASSERT_EQ(server.admin({"ban", "cheat"}), 0);

    auto reply = call(server, "get_leaderboard", {{"limit", 15}});
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
    const Json expected = Json::parse(R"([
        {"username": "top", "score": 400, "level": 5},
        {"username": "mid", "score": 120, "level": 2},
        {"username": "low", "score": 30, "level": 1}])");
    EXPECT_EQ(reply["leaderboard"], expected);

    EXPECT_EQ(call(server, "get_leaderboard", {{"limit", 2}})["leaderboard"].size(), 2u);
    EXPECT_EQ(call(server, "get_leaderboard")["leaderboard"].size(), 3u);  // default 15
    // A limit out of range is refused rather than clamped: 0 and -3 are too low, 101 is too high
    // and "ten" is not a number.
    for (const Json& bad : {Json(0), Json(101), Json("ten"), Json(-3)}) {
        EXPECT_EQ(call(server, "get_leaderboard", {{"limit", bad}})["status"], "error") << bad;
    }
}

TEST(LeaderboardQuery, ReadsTheIndexNotTheTable) {
    test::TempDir dir;
    server::Database db(server::database_path(dir.path()));
    const std::string plan = db.with([](SQLite::Database& raw) {
        // With this prefix SQLite describes its plan instead of returning the query's rows. Column
        // 3 of each plan row is the readable detail, and the loop puts each on a line of its own.
        SQLite::Statement query(raw,
                                std::string("EXPLAIN QUERY PLAN ") + server::LEADERBOARD_QUERY);
        query.bind(1, 15);
        std::string details;
        while (query.executeStep()) {
            details += query.getColumn(3).getString() + "\n";
        }
        return details;
    });
    EXPECT_NE(plan.find("USING INDEX players_leaderboard"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "no sort step: " << plan;
    // The newline is part of the check: it matches a bare table scan only, while a line such as
    // "SCAN players USING INDEX ..." goes on after the table name and is allowed.
    EXPECT_EQ(plan.find("SCAN players\n"), std::string::npos) << plan;
}

TEST_F(RankingFixture, OneVotePerAccountAndTheCountsMove) {
    const std::string id = create_poll({"Next map?", "2d", "Ice", "Lava", "Moon"});
    const auto amy = test::login_account(server, "amy");
    const auto bob = test::login_account(server, "bob");

    Json listed = polls();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], id);
    EXPECT_EQ(listed[0]["question"], "Next map?");
    EXPECT_EQ(listed[0]["totalVotes"], 0);
    // The poll was opened for "2d", so this fixed time also expects the test server's clock to
    // stand at 2027-01-15T08:00:00Z when the poll is created.
    EXPECT_EQ(listed[0]["closes_at"], "2027-01-17T08:00:00Z");
    // Option ids are texts counted from 1, so index 1 in the list is the option with id "2".
    EXPECT_EQ(listed[0]["options"][1], (Json{{"id", "2"}, {"label", "Lava"}, {"votes", 0}}));

    Json reply = vote(amy, id, "2");
    EXPECT_EQ(reply["status"], "ok");
    EXPECT_EQ(reply["poll"]["options"][1]["votes"], 1);
    EXPECT_EQ(reply["poll"]["totalVotes"], 1);
    reply = vote(bob, id, 2);  // a number names the option too
    EXPECT_EQ(reply["poll"]["options"][1]["votes"], 2);

    // amy picks a different option this time, which shows that the refusal goes by account and
    // poll, not by option.
    reply = vote(amy, id, "1");
    EXPECT_EQ(reply["status"], "error");
    EXPECT_EQ(reply["msg"], "You already voted on this poll.");
    listed = polls();
    EXPECT_EQ(listed[0]["options"][0]["votes"], 0) << "a refused vote counts nowhere";
    EXPECT_EQ(listed[0]["totalVotes"], 2);
}

TEST_F(RankingFixture, VoteRefusals) {
    const std::string open = create_poll({"Open?", "never", "Yes", "No"});
    const std::string closing = create_poll({"Soon over?", "30m", "Yes", "No"});
    const auto amy = test::login_account(server, "amy");
    struct Case {
        const char* name;
        std::string poll;
        Json option;
        int status;
        const char* msg;
    };
    // A well-formed vote for something that does not exist gets 200 with a message; an option that
    // is null or an array gets 400. A null `msg` means the text is not compared.
    const Case cases[] = {
        {"unknown option", open, "9", 200, "Unknown option for this poll."},
        {"unknown poll", "nope", "1", 200, "Poll not found"},
        {"missing option", open, nullptr, 400, nullptr},
        {"option of another type", open, Json::array({1}), 400, nullptr},
    };
    for (const Case& c : cases) {
        const auto body = vote(amy, c.poll, c.option, c.status);
        EXPECT_EQ(body["status"], "error") << c.name;
        if (c.msg) {
            EXPECT_EQ(body["msg"], c.msg) << c.name;
        }
    }
    // Without a valid session nothing is counted.
    auto anonymous = test::post(server, "/polls/" + open + "/vote", {{"option_id", "1"}});
    EXPECT_EQ(anonymous.status, 401);
    // The name belongs to a real account here, so it is the token alone that fails the check.
    anonymous = test::post(server, "/polls/" + open + "/vote",
                           {{"username", "amy"}, {"token", "forged"}, {"option_id", "1"}});
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(test::post(server, "/polls/" + open + "/other", amy.with({})).status, 404);

    // 31 minutes is just past the 30 minutes of the second poll, while the "never" poll stays
    // open. amy has had no vote accepted on either, so the refusals below come from the closing
    // and not from an earlier vote.
    server.clock().advance_ms(31 * 60 * 1000);
    const auto late = vote(amy, closing, "1");
    EXPECT_EQ(late["msg"], "This poll is closed.");
    ASSERT_EQ(polls().size(), 1u) << "a closed poll is no longer listed";

    ASSERT_EQ(server.admin({"polls", "close", open}), 0);
    EXPECT_EQ(vote(amy, open, "1")["msg"], "This poll is closed.");
    EXPECT_TRUE(polls().empty());
    // One poll ran out of time and the other was closed by command; the operator's list shows both
    // as closed, although players no longer see them.
    for (const auto& [id, votes] : {std::pair{open, 0}, std::pair{closing, 0}}) {
        std::string out;
        ASSERT_EQ(server.admin({"polls", "list"}, &out), 0);
        EXPECT_NE(out.find(id + "\tclosed"), std::string::npos) << out;
        (void)votes;
    }
}

TEST_F(RankingFixture, OperatorCommandsRefuseBadPolls) {
    std::string out;
    const std::vector<std::vector<std::string>> usage{
        {"polls"},
        {"polls", "create", "Q?", "2d", "only one"},
        {"polls", "create", "Q?", "soon", "A", "B"},
        {"polls", "close"},
        {"polls", "list", "extra"},
        {"polls", "a", "b"},
    };
    // Exit code 2 stands for a command line that cannot be understood, such as a single option or
    // the duration "soon". The cases after this loop are well formed but refused for their
    // content, and give 1.
    for (const auto& args : usage) {
        EXPECT_EQ(server.admin(args, &out), 2) << args.size() << " " << out;
    }
    EXPECT_EQ(server.admin({"polls", "close", "missing"}, &out), 1);
    EXPECT_EQ(server.admin({"polls", "create", std::string(201, 'q'), "1d", "A", "B"}, &out), 1);
    test::write_file(files / "repeat.json",
                     R"([{"id": "p", "options": []}, {"id": "p", "options": []}])");
    test::write_file(files / "bad_time.json",
                     R"([{"id": "p", "options": [], "closes_at": "someday"}])");
    test::write_file(files / "no_id.json", R"([{"question": "?", "options": []}])");
    // Given a file path instead of a subcommand, `polls` reads polls from that file. A repeated
    // id, an unreadable closing time and a missing id each make it fail.
    for (const char* file : {"repeat.json", "bad_time.json", "no_id.json"}) {
        EXPECT_EQ(server.admin({"polls", (files / file).string()}, &out), 1) << file;
    }
}

TEST_F(RankingFixture, ScoreMayRiseOnlyAsFarAsTheRecordedRunAllows) {
    const auto amy = test::login_account(server, "amy");
    // With 10 points a kill and a slack of 20 kills this is 200 plus the day's quest rewards, the
    // most an account may claim without a run.
    const std::int64_t free =
        server::SCORE_PER_KILL * server::SCORE_BOUND_KILL_SLACK + quest_allowance();

    // No run yet: only the slack and the day's score quests.
    Json reply = save(amy, {{"score", free + 10}, {"level", 2}, {"color", "red"}});
    EXPECT_EQ(reply["status"], "error");
    EXPECT_NE(reply["msg"].get<std::string>().find("more than your recorded runs allow"),
              std::string::npos)
        << reply.dump();
    EXPECT_EQ(record_of("amy")["score"], 0);
    EXPECT_EQ(record_of("amy")["color"], "blue") << "a refused save changes nothing";
    EXPECT_EQ(save(amy, {{"score", free}})["status"], "ok");

    // A run with 30 kill coins: 300 more points are believable.
    play_run(amy, "grass", 30);
    // The bound covers the account's total, not the rise since the last save. If the slack and
    // quests were granted anew with each save, this score would pass; instead the run adds just 30
    // * 10 = 300, and the bound itself is still accepted.
    EXPECT_EQ(save(amy, {{"score", free + 300 + 1}})["status"], "error");
    EXPECT_EQ(save(amy, {{"score", free + 300}})["status"], "ok");
    EXPECT_EQ(record_of("amy")["score"], free + 300);

    // A run below the best is saved (its other fields taken) without lowering the account's
    // best score or level.
    EXPECT_EQ(save(amy, {{"score", free + 300}, {"color", "red"}})["status"], "ok");
    const auto below = save(amy, {{"score", 40}, {"level", 1}, {"color", "yellow"}});
    EXPECT_EQ(below["status"], "ok") << below.dump();
    EXPECT_EQ(record_of("amy")["score"], free + 300);
    EXPECT_EQ(record_of("amy")["color"], "yellow");

    // A level must follow from the best score; it is never lowered either.
    const std::int64_t top = (free + 300) / 100 + 1;
    EXPECT_EQ(save(amy, {{"score", 40}, {"level", top + 1}})["status"], "error");
    // The save carries a score of 40, yet this level is accepted because it is measured against
    // the best score on record.
    EXPECT_EQ(save(amy, {{"score", 40}, {"level", top}})["status"], "ok");
    EXPECT_EQ(record_of("amy")["level"], top);
    EXPECT_EQ(save(amy, {{"score", 0}, {"level", 1}})["status"], "ok");
    EXPECT_EQ(record_of("amy")["level"], top);
    EXPECT_EQ(record_of("amy")["score"], free + 300);
}

TEST_F(RankingFixture, MapScoreMultiplierAndPaidCodesRaiseTheBound) {
    test::write_file(files / "lava.json",
                     R"([{"type": "score_multiplier", "key": "double", "value": "2.5"}])");
    ASSERT_EQ(server.admin({"map-events", "lava", (files / "lava.json").string()}), 0);
    ASSERT_EQ(server.admin({"codes", "add", "Boost", "--coins", "5", "--score", "700"}), 0);
    const auto amy = test::login_account(server, "amy");
    play_run(amy, "lava", 40);
    // The multiplier "2.5" is given as text and still counts: 10 * 2.5 = 25 points a kill, and
    // with the slack of 20 that makes 25 * 60 = 1500.
    const std::int64_t kills_allow = 25 * (40 + server::SCORE_BOUND_KILL_SLACK);
    const std::int64_t base = kills_allow + quest_allowance();
    EXPECT_EQ(save(amy, {{"score", base + 1}})["status"], "error");
    EXPECT_EQ(save(amy, {{"score", base}})["status"], "ok");

    const auto paid =
        test::post(server, "/api/coins/earn", amy.with({{"amount", 5}, {"reason", "code:Boost"}}));
    ASSERT_EQ(paid.status, 200) << paid.body.dump();
    // Redeeming the code raises the bound by its 700 score points; its 5 coins add nothing to it,
    // as the refusal of one point more shows.
    EXPECT_EQ(save(amy, {{"score", base + 700}})["status"], "ok");
    EXPECT_EQ(save(amy, {{"score", base + 701}})["status"], "error");
}

TEST(ScoreBound, PureRules) {
    EXPECT_EQ(server::believable_score({0, 1.0, 0}), 200);
    // The values are kills, multiplier and score from codes: 10 * (10 + 20) + 150 = 450.
    EXPECT_EQ(server::believable_score({10, 1.0, 150}), 450);
    EXPECT_EQ(server::believable_score({10, 1.25, 0}), 13 * 30);  // 12.5 points a kill, up
    EXPECT_EQ(server::believable_level(0), 1);
    EXPECT_EQ(server::believable_level(99), 1);
    EXPECT_EQ(server::believable_level(100), 2);
    EXPECT_EQ(server::believable_level(-5), 1);
    const Json events = Json::parse(R"([
        {"type": "score_multiplier", "value": 3, "default": 1},
        {"type": "score_multiplier", "value": "4.5x"},
        {"type": "damage_multiplier", "value": 9},
        {"type": "score_multiplier", "default": "2"},
        "junk"])");
    // "4.5x" would be larger but is not wholly a number, and 9 belongs to another event type, so 3
    // wins. The entry that is not an object is passed over.
    EXPECT_EQ(server::largest_score_multiplier(events), 3.0);
    // The multiplier never falls below 1.0, so an event that lowers scores does not tighten the
    // bound, and input that is not a list gives 1.0 as well.
    EXPECT_EQ(server::largest_score_multiplier(Json::parse(R"([{"type": "score_multiplier",
        "value": 0.5}])")),
              1.0);
    EXPECT_EQ(server::largest_score_multiplier(Json::object()), 1.0);
}

}  // namespace
}  // namespace kelvaro
