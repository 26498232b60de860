/*
 * Feeds hand-written match states to `_apply_backend_match_state` on a client without a window and
 * checks what reaches the HUD counters, the world's lists, the wave's health values, the guard
 * frames, the banner and the quest port. A test builds its own RelayPlayer, usually places the
 * local square, applies one or more states and reads the client back. Time comes from a manual
 * clock, so sample and spawn times can be compared exactly. Health, guard frames and score carry
 * over from one state to the next on the same client, so the order of the `apply` calls within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/client.h"
#include "core/wave_simulation.h"
#include "multiplayer/relay_match_state.h"
#include "multiplayer/relay_state_apply.h"
#include "support/run_port_doubles.h"

namespace kelvaro {
namespace {

// A client without a window playing a relayed match as "bob" in a 900 x 700 window.
struct RelayPlayer {
    // Declared before `client`, which is built from it. It carries two time bases: power-ups are
    // stamped from the first value (5000 is expected below), bullets, position samples and the
    // last-state time from `epoch_seconds()`.
    ManualClock clock{5000, 1'800'000'000.0};
    Client client{clock, RandomEngine(3)};

    RelayPlayer() {
        // Must equal the username in `own_entry`; that match is what makes an entry the local
        // player's.
        client.backend.nickname.set("bob");
        client.game.match.is_match_client = true;
        client.game.match.is_backend_match = true;
        client.game.game_state = GameState::PLAYING;
    }
    void apply(const Json& state) { _apply_backend_match_state(client, state); }
    void put_square(IntRect square) { client.game.world.players = {square}; }
    // `at(0)` throws when there is no square, so a test fails there instead of reading past an
    // empty list.
    IntRect square() { return client.game.world.players.at(0); }
    int health() const { return client.game.wave.player_health; }
    int guard() const { return client.game.match.player_invulnerable_frames.load(); }
};

// bob's own entry centred at (x, y), with the given health when there is one.
Json own_entry(int x, int y, std::optional<int> health = std::nullopt) {
    // x and y name the centre, while IntRect holds the upper left corner: for a 32-pixel square,
    // centre (416, 316) is corner (400, 300). Without a health the key is left out altogether,
    // which is how the tests reach the "health missing" path.
    Json entry{{"username", "bob"}, {"x", x}, {"y", y}};
    if (health) {
        entry["health"] = *health;
    }
    return entry;
}

TEST(RelayStateApply, TheWaveStaysWhenTheStateHasNoneOrZeroAndTheCountsDefaultToZero) {
    struct Case {
        const char* name;
        Json state;
        int wave;
        int alive;
        int target;
    };
    // Before each case: wave 4, 3 of 9 enemies alive.
    const Case cases[] = {
        {"all given", Json{{"wave", 6}, {"enemies_alive", 2}, {"enemies_target", 25}}, 6, 2, 25},
        {"wave 0", Json{{"wave", 0}, {"enemies_alive", 7}, {"enemies_target", 9}}, 4, 7, 9},
        {"nothing given", Json::object(), 4, 0, 0},
        {"not numbers", Json{{"wave", "next"}, {"enemies_alive", "many"}, {"enemies_target", {}}},
         4, 3, 9},
        {"whole numbers of other forms", Json{{"wave", 7.9}, {"enemies_alive", "5"}}, 7, 5, 0},
    };
    for (const Case& c : cases) {
        RelayPlayer bob;
        // The starting values are not 0, so a value that was kept can be told from one that was
        // defaulted.
        bob.client.play_screen.backend_wave = 4;
        bob.client.play_screen.backend_enemies_alive = 3;
        bob.client.play_screen.backend_enemies_target = 9;
        bob.apply(c.state);
        EXPECT_EQ(bob.client.play_screen.backend_wave, c.wave) << c.name;
        EXPECT_EQ(bob.client.play_screen.backend_enemies_alive, c.alive) << c.name;
        EXPECT_EQ(bob.client.play_screen.backend_enemies_target, c.target) << c.name;
        // Checked for each case, the unreadable one included: the time of the last state moves on
        // even when its numbers are not used.
        EXPECT_EQ(bob.client.relay->last_backend_match_state_time, bob.clock.epoch_seconds());
    }
}

// The limit is strict and taken for each axis by itself. The case with 120 px in both axes shows
// it: the centres are about 170 px apart in a straight line, yet the square stays.
TEST(RelayStateApply, TheLocalSquareJumpsOnlyWhenTheCentresAreMoreThan120PixelsApart) {
    struct Case {
        const char* name;
        int dx;  // from the local centre to the backend's
        int dy;
        bool jumps;
    };
    const Case cases[] = {
        {"121 px in x", 121, 0, true},    {"120 px in x", 120, 0, false},
        {"121 px in y", 0, -121, true},   {"120 px in y", 0, -120, false},
        {"-121 px in x", -121, 30, true}, {"both 120 px", 120, 120, false},
    };
    for (const Case& c : cases) {
        RelayPlayer bob;
        const IntRect local{400, 300, 32, 32};  // centre (416, 316)
        bob.put_square(local);
        bob.apply(Json{{"players", {own_entry(416 + c.dx, 316 + c.dy)}}});
        // A jump takes both coordinates, even when only one is past the limit: (-121, 30) lands on
        // (279, 330). The rows stay clear of the top and bottom bars, so keeping the square in the
        // field does not blur the result.
        const IntRect backend{400 + c.dx, 300 + c.dy, 32, 32};
        EXPECT_EQ(bob.square(), c.jumps ? backend : local) << c.name;
    }
}

TEST(RelayStateApply, TheLocalSquareStaysInThePlayFieldAndIsMadeWhenMissing) {
    // The centres are at y 36 and y 60, only 24 apart, so there is no jump. The square still moves
    // from 20 to 60: the field's limits are applied to the local square even when the backend's
    // position is not taken.
    RelayPlayer high;
    high.put_square(IntRect{400, 20, 32, 32});  // inside the top bar
    high.apply(Json{{"players", {own_entry(416, 60)}}});
    EXPECT_EQ(high.square(), (IntRect{400, 60, 32, 32}));

    // Again too near for a jump (656 against 600). The lowest allowed y is the window's height
    // less the bar and the square: 700 - 84 - 32 = 584.
    RelayPlayer low;
    low.put_square(IntRect{400, 640, 32, 32});  // inside the bottom bar
    low.apply(Json{{"players", {own_entry(416, 600)}}});
    EXPECT_EQ(low.square(), (IntRect{400, 700 - 84 - 32, 32, 32}));

    // No square yet: the backend's, standing on the bottom bar.
    RelayPlayer fresh;
    // Only x is taken from the entry: 216 - 16 = 200. Its y would give 184, but a new square is
    // put at 584.
    fresh.client.game.world.players.clear();
    fresh.apply(Json{{"players", {own_entry(216, 200)}}});
    EXPECT_EQ(fresh.square(), (IntRect{200, 700 - 84 - 32, 32, 32}));
}

TEST(RelayStateApply, TheOwnEntryGivesHealthAndTheOthersGetOneSecondOfSamples) {
    RelayPlayer bob;
    bob.put_square(IntRect{400, 300, 32, 32});
    // Differs from the 55 in the state, so the check below proves that the state's value replaced
    // it.
    bob.client.game.wave.player_health = 70;
    const Json first{{"players",
                      {Json{{"username", "bob"}, {"health", 55}, {"max_health", 130}},
                       Json{{"username", "amy"}, {"x", 100}, {"y", 200}, {"color", "red"}},
                       Json{{"username", "cat"}}, Json{{"x", 5}, {"y", 5}}}}};
    bob.apply(first);
    EXPECT_EQ(bob.health(), 55);
    EXPECT_EQ(bob.client.game.wave.max_player_health, 130);
    const MatchWorld& world = bob.client.game.world;
    const RemotePlayer& amy = world.remote_players.at("amy");
    // For another player a missing health is read as 100. The own entry differs: there a missing
    // health keeps the local value, as the second state shows.
    EXPECT_EQ(amy.health, 100);
    EXPECT_EQ(amy.max_health, 100);
    EXPECT_EQ(amy.color, "red");
    EXPECT_EQ(amy.rank, "player");
    // The local player is listed among the remote players too, with his health but without
    // samples.
    EXPECT_EQ(world.remote_players.at("bob").health, 55);
    EXPECT_TRUE(world.remote_players.at("bob").samples.empty());
    const double t0 = bob.clock.epoch_seconds();
    EXPECT_EQ(amy.samples, (std::vector<PositionSample>{{t0, 100, 200}}));
    // A player without a position stands in the middle, one square above the bottom bar.
    EXPECT_EQ(world.remote_players.at("cat").samples,
              (std::vector<PositionSample>{{t0, 450, 700 - 84 - 32}}));

    // Health missing: the local value stays. Amy a second later: her first sample goes; cat
    // is not in the state: forgotten.
    bob.client.game.wave.player_health = 42;
    // Exactly one second, the edge of the window: a sample that is 1.0 s old is already dropped.
    bob.clock.advance_ms(1000);
    bob.apply(Json{{"players", {own_entry(416, 316), Json{{"username", "amy"}, {"x", 110}}}}});
    EXPECT_EQ(bob.health(), 42);
    // Her second entry has an x but no y, and each coordinate has its own default: 110 is kept and
    // y becomes 584.
    EXPECT_EQ(world.remote_players.at("amy").samples,
              (std::vector<PositionSample>{{t0 + 1.0, 110, 700 - 84 - 32}}));
    EXPECT_FALSE(world.remote_players.contains("cat"));
}

TEST(RelayStateApply, TheMatchsScoreAndLevelReachTheHud) {
    RelayPlayer bob;
    bob.apply(Json{{"score", 730}, {"level", 8}});
    EXPECT_EQ(bob.client.play_screen.backend_score, 730);
    EXPECT_EQ(bob.client.play_screen.backend_level, 8);
    // This state has no level either, and 8 stays; the enemy counts, by contrast, fall to 0 when
    // missing.
    bob.apply(Json{{"score", "lots"}});  // unreadable: the last ones stay
    EXPECT_EQ(bob.client.play_screen.backend_score, 730);
    EXPECT_EQ(bob.client.play_screen.backend_level, 8);
}

TEST(RelayStateApply, BulletsEnemiesAndPowerUpsAreReplacedAndUnreadableEntriesSkipped) {
    RelayPlayer bob;
    bob.put_square(IntRect{400, 300, 32, 32});
    bob.client.game.world.bullets.emplace_back(IntRect{1, 1, 4, 10}, 0.0, -10.0, 1.0,
                                               std::string("bob"));
    // An enemy with a health entry from before, to show that replacing the list also clears the
    // health kept under its id.
    bob.client.game.world.bots = {Bot{IntRect{1, 1, 32, 32}, 5}};
    bob.client.game.wave.bot_health[5] = 3;
    // Each list mixes usable entries with ones whose fields cannot be read. A bad entry is dropped
    // alone and its neighbours stay; a field that is merely absent gets a default instead, such as
    // position 0, 0.
    bob.apply(Json{{"bullets",
                    {Json{{"id", 7}, {"vx", 1.5}, {"vy", -12.25}, {"owner", "amy"}},
                     Json{{"id", "b-2"}, {"x", 30}, {"y", 40}}, Json{{"id", "b-3"}, {"x", "left"}},
                     Json{{"id", "b-4"}, {"vx", "fast"}}}},
                   {"bots",
                    {Json{{"id", 17}},
                     Json{{"id", 27}, {"x", 100}, {"y", 90}, {"w", 64}, {"h", 64}, {"hp", 400}},
                     Json{{"id", "z3"}, {"x", 5}, {"y", {1}}}}},
                   {"powerups",
                    {Json{{"type", "shield"}, {"x", 10}, {"y", 20}}, Json{{"x", 1}, {"y", 1}},
                     Json{{"type", "health"}, {"x", "up"}}}}});

    const auto& bullets = bob.client.game.world.bullets;
    ASSERT_EQ(bullets.size(), 2u);  // this client's own shot went with the old list
    EXPECT_EQ(bullets[0].rect, (IntRect{0, 0, 4, 8}));
    // The id was sent as the number 7 and is kept as text, so numeric and textual ids can share
    // one field.
    EXPECT_EQ(bullets[0].server_id, "7");
    // Sent per server tick (30 a second), moved per frame (60 a second): half as far a frame.
    EXPECT_DOUBLE_EQ(bullets[0].vx, 0.75);
    EXPECT_DOUBLE_EQ(bullets[0].vy, -6.125);
    EXPECT_EQ(bullets[0].owner, std::optional<std::string>("amy"));
    EXPECT_EQ(bullets[0].spawn_time, bob.clock.epoch_seconds());
    EXPECT_EQ(bullets[1].rect, (IntRect{30, 40, 4, 8}));
    EXPECT_EQ(bullets[1].owner, std::nullopt);

    const auto& bots = bob.client.game.world.bots;
    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0].rect, (IntRect{0, 0, 32, 32}));
    EXPECT_EQ(bots[1].rect, (IntRect{100, 90, 64, 64}));
    EXPECT_FALSE(bob.client.game.wave.bot_health.contains(5));
    // Without an hp an enemy starts at 50. The 32-pixel one has its health in `bot_health`, the
    // 64-pixel one in `boss_health`, so a lookup must use the right map.
    EXPECT_EQ(bob.client.game.wave.bot_health.at(bots[0].id), 50);
    EXPECT_EQ(bob.client.game.wave.boss_health.at(bots[1].id), 400);
    EXPECT_NE(bots[0].id, bots[1].id);  // 17 and 27 are two enemies

    const auto& power_ups = bob.client.game.world.power_ups;
    ASSERT_EQ(power_ups.size(), 1u);
    EXPECT_EQ(power_ups[0].type, "shield");
    EXPECT_EQ(power_ups[0].rect, (IntRect{10, 20, 16, 16}));
    // The client's own clock reading when the state is applied; the entry carries no time.
    EXPECT_EQ(power_ups[0].spawned_time, 5000);
}

TEST(RelayStateApply, ATouchingEnemyHurtsBySizeThenNotAgainFor120Frames) {
    struct Case {
        int width;
        int damage;
    };
    for (const Case c : {Case{64, 20}, Case{32, 10}}) {
        RelayPlayer bob;
        bob.put_square(IntRect{400, 300, 32, 32});
        // The enemy overlaps the square's lower right corner; bob's entry brings full health.
        const Json state{
            {"players", {own_entry(416, 316, 100)}},
            {"bots", {Json{{"id", "z1"}, {"x", 420}, {"y", 320}, {"w", c.width}, {"h", c.width}}}}};
        // The entry's health is taken before contact is tested, hence 100 - 20 = 80 for the wide
        // enemy and 90 for the other. In the opposite order the state's 100 would wipe out the
        // hit.
        bob.apply(state);
        EXPECT_EQ(bob.health(), 100 - c.damage) << c.width;
        EXPECT_EQ(bob.guard(), RELAY_CONTACT_GUARD_FRAMES) << c.width;
        EXPECT_EQ(bob.client.game.banner.message(), "Ouch! -" + std::to_string(c.damage) + " HP");
        EXPECT_EQ(bob.client.game.banner.timer(), 60);

        // The next state's health replaces the local one; within the guard no second hit.
        bob.client.game.match.player_invulnerable_frames = 1;
        bob.apply(state);
        EXPECT_EQ(bob.health(), 100) << c.width;
        EXPECT_EQ(bob.guard(), 1) << c.width;

        // The guard over (the frames count it down): the enemy hurts again.
        bob.client.game.match.player_invulnerable_frames = 0;
        bob.apply(state);
        EXPECT_EQ(bob.health(), 100 - c.damage) << c.width;
    }
}

// Only `update_game` counts the guard down here. After 119 frames one is left and the touching
// enemy does nothing; the 120th brings it to 0 and the next state hurts again.
TEST(RelayStateApply, TheGuardLastsExactly120FramesOfTheMainLoop) {
    RelayPlayer bob;
    bob.put_square(IntRect{400, 300, 32, 32});
    const Json state{{"players", {own_entry(416, 316, 100)}},
                     {"bots", {Json{{"id", "z1"}, {"x", 410}, {"y", 310}}}}};
    auto frames = [&bob](int count) {
        // The frames run with the world's mutex held; the lock ends with the lambda, before the
        // next `apply`.
        std::lock_guard lock(bob.client.game.world.mutex);
        for (int i = 0; i < count; ++i) {
            update_game(bob.client.game, bob.client.sim_env());
        }
    };
    bob.apply(state);
    EXPECT_EQ(bob.health(), 90);
    frames(119);
    bob.apply(state);
    EXPECT_EQ(bob.health(), 100);  // the state's health, and no hit yet
    frames(1);
    bob.apply(state);
    EXPECT_EQ(bob.health(), 90);
}

TEST(RelayStateApply, OnlyTheFirstTouchingEnemyHurtsAndEdgesDoNotTouch) {
    RelayPlayer bob;
    bob.put_square(IntRect{400, 300, 32, 32});
    // z1 begins at x 432, just where the square ends (400 + 32), so they share an edge but no
    // area. z2 takes 10. z3 overlaps as well and would take 20, so 90 is reached only if z2 alone
    // counts.
    bob.apply(Json{{"players", {own_entry(416, 316, 100)}},
                   {"bots",
                    {Json{{"id", "z1"}, {"x", 432}, {"y", 300}},  // edge to edge
                     Json{{"id", "z2"}, {"x", 410}, {"y", 310}},
                     Json{{"id", "z3"}, {"x", 380}, {"y", 280}, {"w", 64}, {"h", 64}}}}});
    EXPECT_EQ(bob.health(), 90);
}

TEST(RelayStateApply, ATouchedPowerUpIsAppliedRemovedAndReportedToTheQuests) {
    RelayPlayer bob;
    std::vector<std::pair<std::string, double>> quest_events;
    // Records what the client reports to the quest port, so both the number of reports and their
    // content can be checked.
    test::scripted<test::ScriptedQuestEvents>(bob.client.ports.quests).on_quest_event =
        [&](const std::string& event, double amount) { quest_events.emplace_back(event, amount); };
    bob.put_square(IntRect{400, 300, 32, 32});
    bob.apply(Json{{"players", {own_entry(416, 316, 50)}},
                   {"powerups",
                    {Json{{"type", "health"}, {"x", 405}, {"y", 305}},
                     Json{{"type", "shield"}, {"x", 410}, {"y", 310}},
                     Json{{"type", "rapid_fire"}, {"x", 700}, {"y", 500}}}}});
    // 50 from the entry plus 30: the health power-up, too, works on the value the state has just
    // brought.
    EXPECT_EQ(bob.health(), 80);
    EXPECT_EQ(bob.client.game.banner.message(), "+30 HP!");
    const auto& power_ups = bob.client.game.world.power_ups;
    // The shield overlaps the square as well but stays in the list: one state gives at most one
    // power-up, the first that touches.
    ASSERT_EQ(power_ups.size(), 2u);
    EXPECT_EQ(power_ups[0].type, "shield");  // the first one touching was taken
    EXPECT_EQ(quest_events,
              (std::vector<std::pair<std::string, double>>{{"powerup_collected", 1.0}}));

    // A shield sets the guard frames.
    bob.apply(Json{{"players", {own_entry(416, 316, 50)}},
                   {"powerups", {Json{{"type", "shield"}, {"x", 410}, {"y", 310}}}}});
    // More than the guard after a contact, which lasts 120 frames.
    EXPECT_EQ(bob.guard(), 300);
    EXPECT_EQ(quest_events.size(), 2u);

    // Nothing touching: nothing reported.
    bob.apply(Json{{"powerups", {Json{{"type", "shield"}, {"x", 10}, {"y", 310}}}}});
    EXPECT_EQ(quest_events.size(), 2u);
}

}  // namespace
}  // namespace kelvaro
