/*
 * Runs the wave game frame by frame and checks the state that is left behind. The typical test
 * resets a SimRun, places bots, bullets or power-ups by hand, calls frame() and compares health,
 * score, coins, sounds or banner. Setting bot_spawn_timer far into the future keeps spawned bots
 * out of such a test, and the wave stays unfinished because its enemies have not all appeared.
 * Other tests call the rounding, wave-size, spawning and blood helpers directly. Coins, sounds and
 * quest events are read from what the fixture's callbacks recorded, not from the game state.
 */
#include "core/wave_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "match/numeric_rules.h"
#include "sim_fixture.h"

namespace kelvaro {
namespace {

using test::SimRun;

TEST(NumericRules, HalfToEvenAndTruncation) {
    struct Case {
        double in;
        std::int64_t out;
    } cases[] = {{13.5, 14}, {16.5, 16}, {0.5, 0},   {1.5, 2},   {2.5, 2}, {-0.5, 0},
                 {-1.5, -2}, {14.4, 14}, {14.6, 15}, {10.0, 10}, {0.0, 0}};
    // A tie goes to the even neighbour: 13.5 rises to 14, while 16.5 falls to 16.
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
    }
    // The sum is truncated, not the step: 100 + 1.8 = 101.8 gives 101, but 100 - 1.8 = 98.2 gives
    // 98. A step to the left or up therefore covers one pixel more.
    EXPECT_EQ(step_truncated(100, 1.8), 101);
    EXPECT_EQ(step_truncated(100, -1.8), 98);
}

TEST(WaveSimulation, WaveSizesFollowTheFormula) {
    // Wave 1 stands apart with 5. Waves 2 to 9 grow by four, from 14 to 14 + 7 * 4 = 42; wave 10
    // would then be 46, but the size stops at 45.
    const int expected[] = {5, 14, 18, 22, 26, 30, 34, 38, 42, 45, 45, 45};
    for (int wave = 1; wave <= 12; ++wave) {
        EXPECT_EQ(enemies_for_wave(wave), expected[wave - 1]) << wave;
    }
}

TEST(WaveSimulation, ResetPlacesPlayerAndStartsFresh) {
    SimRun run;
    // Both this reserve and the banner are set before reset(), to show that a run start leaves
    // them alone.
    run.game.weapons.ammo_reserve["Pistol"] = 3;
    run.game.banner.show("GAME OVER!", 100);
    run.reset();
    EXPECT_EQ(run.game.game_state.load(), GameState::PLAYING);
    ASSERT_EQ(run.game.world.players.size(), 1u);
    // Centred across the 900-pixel window: (900 - 32) / 2 = 434.
    EXPECT_EQ(run.player(), (IntRect{434, 322, 32, 32}));
    EXPECT_EQ(run.game.wave.enemies_per_wave, 5);
    EXPECT_EQ(run.game.weapons.current_weapon, "Pistol");
    EXPECT_EQ(run.game.weapons.ammo_in_mag["Pistol"], 12);
    EXPECT_EQ(run.game.weapons.ammo_reserve["Pistol"], 3);  // reserves survive a run start
    // The clock has not moved since it was built, so the start of the run counts as the time of
    // the last shot.
    EXPECT_EQ(run.game.weapons.last_shot_time, 10'000);
    // The banner of the previous run keeps its frames.
    EXPECT_EQ(run.game.banner.message(), "GAME OVER!");
}

TEST(WaveSimulation, ARunStartForgetsTheOtherPlayersOfTheLastMatch) {
    SimRun run;
    {
        // The inner block releases the mutex before reset(), so that reset() is free to take it.
        MatchWorld& world = run.game.world;
        std::lock_guard lock(world.mutex);
        world.network_players.put("amy", MatchPlayer{});
        world.remote_players.entry("amy").samples.push_back(PositionSample{1.0, 2, 3});
    }
    run.reset();
    MatchWorld& world = run.game.world;
    std::lock_guard lock(world.mutex);
    EXPECT_TRUE(world.network_players.empty());
    EXPECT_TRUE(world.remote_players.empty());
}

TEST(WaveSimulation, WaveOneSpawnsFiveThenWaveTwoPaysFourCoins) {
    SimRun run;
    run.reset();
    run.game.wave.player_invulnerable_timer = 1'000'000;  // keep the bots alive
    int spawned_total = 0;
    // Stops right after the frame that starts wave 2. The limit of 2000 frames turns a wave that
    // never ends into a failed check rather than a hang.
    for (int i = 0; i < 2000 && run.game.wave.wave == 1; ++i) {
        const auto before = run.game.world.bots.size();
        run.frame();
        if (run.game.world.bots.size() > before) {
            ++spawned_total;
            EXPECT_EQ(run.game.world.bots.size(), before + 1);  // at most one per frame
        }
        // With five spawned and the list emptied, the next frame finds nothing left to fight and
        // ends the wave. Clearing earlier would not end it, since more bots would still be due.
        if (spawned_total == 5 && !run.game.world.bots.empty()) {
            run.game.world.bots.clear();  // the player wipes them out
        }
    }
    EXPECT_EQ(spawned_total, 5);
    EXPECT_EQ(run.game.wave.wave, 2);
    EXPECT_EQ(run.game.wave.enemies_per_wave, 14);
    EXPECT_EQ(run.game.banner.message(), "Wave 2 - 14 enemies incoming!");
    EXPECT_EQ(run.game.banner.timer(), 120);
    ASSERT_EQ(run.coins.size(), 1u);
    EXPECT_EQ(run.coins[0], (std::pair<std::int64_t, std::string>{4, "wave:2"}));
    const auto toasts = run.game.notifications.snapshot();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "+4 coins for completing wave 1!");
    EXPECT_EQ(toasts[0].color, (Rgb{255, 215, 80}));
    EXPECT_EQ(run.count_quest("wave_survived"), 1);
    // The next bot waits 2 s plus one interval.
    EXPECT_EQ(run.game.wave.bot_spawn_timer,
              static_cast<std::int64_t>(run.clock.ticks_ms()) + 2000);
}

TEST(WaveSimulation, SummerEventAddsWaveCoins) {
    SimRun run;
    run.summer = true;
    run.reset();
    // All five bots of wave 1 count as spawned and none is on the field, so a single frame
    // completes the wave.
    run.game.wave.enemies_spawned_this_wave = 5;
    run.frame();
    EXPECT_EQ(run.game.wave.summer_coins, 2);
    const auto toasts = run.game.notifications.snapshot();
    // The ordinary wave coins are announced first, the summer coins second.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].text, "+2 Summer Coins!");
    EXPECT_EQ(toasts[1].color, (Rgb{255, 224, 130}));
}

TEST(WaveSimulation, BossWaveTenHasBossPlusFortyFive) {
    SimRun run;
    run.reset();
    // Puts the run at the end of wave 9, with 42 of 42 spawned and no bot left, so the next frame
    // opens wave 10.
    run.game.wave.wave = 9;
    run.game.wave.enemies_per_wave = 42;
    run.game.wave.enemies_spawned_this_wave = 42;
    run.game.wave.player_invulnerable_timer = 1'000'000;
    run.frame();
    EXPECT_EQ(run.game.wave.wave, 10);
    EXPECT_EQ(run.game.wave.enemies_per_wave, 45);
    EXPECT_TRUE(run.coins.empty());  // no wave coins on a boss wave
    EXPECT_EQ(run.game.banner.message(), "BOSS WAVE 10!");
    EXPECT_EQ(run.game.banner.timer(), 180);
    // The boss appears in the same frame as its wave and stays outside the spawn count: 45 spawned
    // plus the boss make the 46 bots expected below.
    ASSERT_EQ(run.game.world.bots.size(), 1u);
    const Bot boss = run.game.world.bots[0];
    EXPECT_EQ(boss.rect.w, 64);
    EXPECT_EQ(run.game.wave.boss_health.at(boss.id), 500);
    EXPECT_GE(boss.rect.y, TOP_BAR_HEIGHT);
    // The boss is 64 pixels high, so this is the lowest top edge that keeps it above the bottom
    // bar.
    EXPECT_LE(boss.rect.y, 700 - BOTTOM_BAR_HEIGHT - 64);

    for (int i = 0; i < 20000 && run.game.wave.enemies_spawned_this_wave < 45; ++i) {
        run.frame();
    }
    EXPECT_EQ(run.game.wave.enemies_spawned_this_wave, 45);
    EXPECT_EQ(run.game.world.bots.size(), 46u);
    // The wave ends only once the boss is dead too.
    std::erase_if(run.game.world.bots, [](const Bot& b) { return !b.is_boss(); });
    run.frame();
    EXPECT_EQ(run.game.wave.wave, 10);
    run.game.world.bots.clear();
    run.frame();
    EXPECT_EQ(run.game.wave.wave, 11);
}

TEST(WaveSimulation, SpawnedBotsKeepAwayFromCorneredPlayer) {
    SimRun run;
    run.reset();
    // The extreme positions of a 32-pixel player between the two bars; 868 is 900 - 32.
    const IntRect corners[] = {{0, TOP_BAR_HEIGHT, 32, 32},
                               {868, TOP_BAR_HEIGHT, 32, 32},
                               {0, 700 - BOTTOM_BAR_HEIGHT - 32, 32, 32},
                               {868, 700 - BOTTOM_BAR_HEIGHT - 32, 32, 32}};
    for (const auto& corner : corners) {
        run.player() = corner;
        for (int i = 0; i < 300; ++i) {
            spawn_bot(run.game, run.rng);
            const Bot& bot = run.game.world.bots.back();
            // Only closeness on both axes is forbidden. A bot 130 pixels to the side may stand
            // level with the player; one that is 100 away on both axes may not.
            EXPECT_FALSE(std::abs(bot.rect.x - corner.x) < 120 &&
                         std::abs(bot.rect.y - corner.y) < 120);
            EXPECT_GE(bot.rect.x, 0);
            EXPECT_LE(bot.rect.x, 868);
            EXPECT_GE(bot.rect.y, TOP_BAR_HEIGHT);
            EXPECT_LE(bot.rect.y, 700 - BOTTOM_BAR_HEIGHT - 32);
            EXPECT_EQ(run.game.wave.bot_health.at(bot.id), 20);
        }
    }
}

TEST(WaveSimulation, SpawnInATinyWindowStillEnds) {
    SimRun run;
    run.reset();
    run.game.width = 100;
    run.game.height = 220;
    spawn_bot(run.game, run.rng);  // every spot is near the player: must not hang
    EXPECT_EQ(run.game.world.bots.size(), 1u);
}

TEST(WaveSimulation, ChaseTruncatesTowardZero) {
    SimRun run;
    run.reset();
    run.game.wave.enemies_spawned_this_wave = 0;
    run.game.wave.bot_spawn_timer = 1'000'000'000;  // no spawns
    // Player and bots share y 300, so the chase is purely horizontal and y must not change.
    run.player() = IntRect{400, 300, 32, 32};
    Bot& right = run.add_bot(IntRect{100, 300, 32, 32});
    // Taken before the next add_bot(), which may move the stored bots and leave the reference
    // dangling.
    const auto right_id = right.id;
    run.add_bot(IntRect{700, 300, 32, 32});
    run.frame();
    auto& bots = run.game.world.bots;
    ASSERT_EQ(bots.size(), 2u);
    EXPECT_EQ(bots[0].id, right_id);
    EXPECT_EQ(bots[0].rect.x, 101);  // 1.8 right -> 1
    EXPECT_EQ(bots[1].rect.x, 698);  // 1.8 left -> 2
    EXPECT_EQ(bots[0].rect.y, 300);
}

TEST(WaveSimulation, TwoBotsTouchingInOneFrameCostTwentyOnce) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    const IntRect p = run.player();
    // Both bots overlap the player in the same frame. The first contact takes 100 - 20 = 80 and
    // starts the invulnerable time, which covers the player against the second bot, so that one
    // stays on the field.
    run.add_bot(IntRect{p.x + 2, p.y, 32, 32});
    run.add_bot(IntRect{p.x - 2, p.y, 32, 32});
    run.frame();
    EXPECT_EQ(run.game.wave.player_health, 80);
    EXPECT_EQ(run.game.wave.player_invulnerable_timer, 120);
    EXPECT_EQ(run.game.world.bots.size(), 1u);  // the second is not removed
    EXPECT_EQ(run.game.banner.message(), "Ouch! -20 HP");
    EXPECT_EQ(run.game.banner.timer(), 60);
    EXPECT_TRUE(run.coins.empty());
}

TEST(WaveSimulation, BossContactCostsTwentyWithoutReward) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    const IntRect p = run.player();
    // The boss sits centre on centre with the player: its middle is p.x - 16 + 32, the player's is
    // p.x + 16, and both are the same point.
    const Bot& boss = run.add_bot(IntRect{p.x - 16, p.y - 16, 64, 64});
    run.game.wave.boss_health[boss.id] = 500;
    run.frame();
    EXPECT_EQ(run.game.wave.player_health, 80);
    EXPECT_TRUE(run.game.world.bots.empty());
    // The health entry has to go together with the bot, or the map would keep ids of bots that no
    // longer exist.
    EXPECT_TRUE(run.game.wave.boss_health.empty());
    EXPECT_EQ(run.game.wave.score, 0);
    EXPECT_TRUE(run.coins.empty());
}

TEST(WaveSimulation, DeathEndsTheRunAndTheSession) {
    SimRun run;
    run.reset();
    run.game.wave.current_session_id = "s1";
    // One contact costs 20, so the next touch brings the player to 0.
    run.game.wave.player_health = 20;
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    const IntRect p = run.player();
    run.add_bot(IntRect{p.x, p.y, 32, 32});
    run.frame();
    EXPECT_EQ(run.game.game_state.load(), GameState::GAME_OVER);
    EXPECT_EQ(run.game.banner.message(), "GAME OVER!");
    EXPECT_EQ(run.game.banner.timer(), 180);
    EXPECT_EQ(run.session_ends, 1);
    EXPECT_FALSE(run.game.wave.current_session_id.has_value());
    // frame() still advances the clock, so an unchanged timer shows that the update itself
    // stopped, not that time stood still.
    const auto before = run.game.wave.update_timer;
    run.frame();  // nothing moves after the run ended
    EXPECT_EQ(run.game.wave.update_timer, before);
}

TEST(WaveSimulation, SessionIdIsClearedOnlyWhenTheEndWasReported) {
    // Each pass builds its own run, so the second does not inherit the ended session of the first.
    for (const bool reported : {true, false}) {
        SimRun run;
        run.session_end_reported = reported;
        run.reset();
        run.game.wave.current_session_id = "s1";
        run.game.wave.player_health = 20;
        run.game.wave.bot_spawn_timer = 1'000'000'000;
        const IntRect p = run.player();
        run.add_bot(IntRect{p.x, p.y, 32, 32});
        run.frame();
        ASSERT_EQ(run.game.game_state.load(), GameState::GAME_OVER);
        EXPECT_EQ(run.session_ends, 1);
        // The end is attempted once in both cases, but when it had nothing to send, the id stays
        // even though the run is over.
        EXPECT_EQ(run.game.wave.current_session_id.has_value(), !reported) << reported;
    }
}

// One weapon's expected result against a bot with 20 health; the multiplier is the one that a map
// sets.
struct HitCase {
    const char* weapon;
    double damage_multiplier;
    int hits_to_kill;
    int health_after_first;
};

TEST(WaveSimulation, BulletDamageRoundsHalfToEven) {
    // 9 x 1.5 = 13.5 -> 14; 11 x 1.5 = 16.5 -> 16; a Pistol leaves 8 of 20.
    const HitCase cases[] = {{"SMG", 1.5, 2, 6}, {"Shotgun", 1.5, 2, 4}, {"Pistol", 1.0, 2, 8}};
    for (const auto& c : cases) {
        SimRun run;
        run.reset();
        run.game.wave.bot_spawn_timer = 1'000'000'000;
        run.game.map_events.current_map_damage_multiplier = c.damage_multiplier;
        set_weapon(run.game.weapons, c.weapon);
        const Bot& bot = run.add_bot(IntRect{100, 100, 32, 32});
        const auto id = bot.id;
        // The bot's health is entered by hand because add_bot() writes none. The id is a copy,
        // since the kill removes the bot that the reference points to.
        run.game.wave.bot_health[id] = 20;
        for (int hit = 1; hit <= c.hits_to_kill; ++hit) {
            // The bot walks towards the player between hits, so its place is read again each time.
            // The bullet stands still 10 pixels inside it, and a step of about two pixels cannot
            // carry the bot clear of it.
            const IntRect target = run.game.world.bots.front().rect;
            run.game.world.bullets.push_back(Bullet{IntRect{target.x + 10, target.y + 10, 4, 4},
                                                    0.0, 0.0, run.clock.epoch_seconds(),
                                                    std::nullopt});
            run.frame();
            if (hit == 1) {
                // SMG leaves 20 - 14 = 6, Shotgun 20 - 16 = 4 and Pistol 20 - 12 = 8. A second hit
                // of the same size exceeds what is left, so all three weapons kill with it. Score
                // comes with the kill, not with the first hit.
                EXPECT_EQ(run.game.wave.bot_health.at(id), c.health_after_first) << c.weapon;
                EXPECT_EQ(run.game.wave.score, 0);
                EXPECT_EQ(run.game.wave.blood_particles.size(), 20u);
            }
        }
        EXPECT_TRUE(run.game.world.bots.empty()) << c.weapon;
        EXPECT_FALSE(run.game.wave.bot_health.contains(id));
        EXPECT_EQ(run.game.wave.score, 10);
        ASSERT_EQ(run.coins.size(), 1u);
        // The star shows that the kill coin was passed on as batched, unlike the wave coins, whose
        // reason has none.
        EXPECT_EQ(run.coins[0], (std::pair<std::int64_t, std::string>{1, "kill*"}));
        EXPECT_EQ(run.sounds, std::vector<std::string>{"explosion"});
        EXPECT_EQ(run.count_quest("enemy_killed"), 1);
    }
}

TEST(WaveSimulation, BossKillPaysFiveAndNoExplosion) {
    SimRun run;
    run.summer = true;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    // A Laser hit is strong enough to take the full 500 at once, so one bullet and one frame are
    // enough.
    set_weapon(run.game.weapons, "Laser");
    const Bot& boss = run.add_bot(IntRect{100, 100, 64, 64});
    run.game.wave.boss_health[boss.id] = 500;
    run.game.world.bullets.push_back(
        Bullet{IntRect{120, 120, 4, 4}, 0.0, 0.0, run.clock.epoch_seconds(), std::nullopt});
    run.frame();
    EXPECT_TRUE(run.game.world.bots.empty());
    // A boss pays five coins where an ordinary bot pays one. The wave is still unfinished, so no
    // wave coins mix in.
    EXPECT_EQ(run.coins[0], (std::pair<std::int64_t, std::string>{5, "kill*"}));
    EXPECT_EQ(run.game.wave.summer_coins, 3);
    EXPECT_TRUE(run.sounds.empty());
    EXPECT_EQ(run.count_quest("boss_killed"), 1);
}

TEST(WaveSimulation, LevelUpsCanJumpSeveralLevels) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    run.game.map_events.current_map_score_multiplier = 25.0;  // one kill = 250 points
    set_weapon(run.game.weapons, "Laser");
    run.add_bot(IntRect{100, 100, 32, 32});
    run.game.world.bullets.push_back(
        Bullet{IntRect{110, 110, 4, 4}, 0.0, 0.0, run.clock.epoch_seconds(), std::nullopt});
    run.frame();
    EXPECT_EQ(run.game.wave.score, 250);
    // A level is worth 100 points, so 250 points lift the run from level 1 to 3 in one update.
    // Each level gained raises its own quest event and takes 90 off the spawn interval.
    EXPECT_EQ(run.game.wave.level, 3);
    EXPECT_EQ(run.game.wave.bot_spawn_interval, 1600 - 180);
    EXPECT_EQ(run.count_quest("level_reached"), 2);
}

TEST(WaveSimulation, SpawnIntervalFloorsAt150) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    set_weapon(run.game.weapons, "Laser");
    // Each pass is one kill worth 10 points, so 200 kills give 2000 points and level 1 + 2000 /
    // 100 = 21.
    for (int kill = 0; kill < 200; ++kill) {
        run.add_bot(IntRect{100, 100, 32, 32});
        run.game.world.bullets.push_back(
            Bullet{IntRect{110, 110, 4, 4}, 0.0, 0.0, run.clock.epoch_seconds(), std::nullopt});
        run.frame();
        // Level 18 is the first that needs the floor: 1600 - 17 * 90 would be 70, while level 17
        // still has 160.
        if (run.game.wave.level == 18) {
            EXPECT_EQ(run.game.wave.bot_spawn_interval, 150);
        }
    }
    EXPECT_EQ(run.game.wave.level, 21);
    EXPECT_EQ(run.game.wave.bot_spawn_interval, 150);
}

TEST(WaveSimulation, NegativeMultipliersGiveZero) {
    SimRun run;
    // Has to be in the cache before reset(), which works out the multipliers for the map.
    run.game.map_events.map_events_cache["grass"] = Json::parse(
        R"([{"type":"score_multiplier","value":-2},{"type":"damage_multiplier","value":-1}])");
    run.reset();
    // Negative factors become 0 instead of passing through; otherwise a hit could add health and a
    // kill could take points away.
    EXPECT_EQ(run.game.map_events.current_map_score_multiplier, 0.0);
    EXPECT_EQ(run.game.map_events.current_map_damage_multiplier, 0.0);
}

TEST(WaveSimulation, BulletsLeaveTheWindowOrAge) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    const double now = run.clock.epoch_seconds();
    auto& bullets = run.game.world.bullets;
    // The first two bullets sit on either side of the upper limit: a bottom edge of -41 after the
    // move is gone, one of -39 is kept.
    bullets.push_back(Bullet{IntRect{10, -44, 4, 4}, 0.0, -1.0, now, std::nullopt});  // bottom -41
    bullets.push_back(Bullet{IntRect{10, -43, 4, 4}, 0.0, 0.0, now, std::nullopt});   // bottom -39
    // A bullet truncates the step itself, so 0.6 and -0.9 both become 0. Truncating the sum, as
    // the bots do, would turn 300 - 0.9 = 299.1 into 299.
    bullets.push_back(Bullet{IntRect{10, 300, 4, 4}, 0.6, -0.9, now, std::nullopt});  // stays put
    // After the first frame its age is 4.98 + 0.017 = 4.997 s, still inside the limit; after the
    // second it is 5.014 s.
    bullets.push_back(Bullet{IntRect{10, 300, 4, 4}, 0.0, 0.0, now - 4.98, std::nullopt});
    run.frame();
    ASSERT_EQ(bullets.size(), 3u);
    EXPECT_EQ(bullets[0].rect.y, -43);
    EXPECT_EQ(bullets[1].rect, (IntRect{10, 300, 4, 4}));  // |v| < 1 moves nothing
    run.frame();
    EXPECT_EQ(bullets.size(), 2u);  // the old one is past 5 s now
}

TEST(WaveSimulation, OneFailingBulletDoesNotStopTheOthers) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    set_weapon(run.game.weapons, "Laser");
    int throws = 0;
    // Replaces the recording callback of the fixture. The first call throws and later ones do not;
    // the counter rises before the throw, so it includes the failed call.
    run.local().on_play_sound = [&](const std::string&) {
        if (throws++ == 0)
            throw std::runtime_error("sound failed");
    };
    run.add_bot(IntRect{100, 100, 32, 32});
    run.add_bot(IntRect{300, 100, 32, 32});
    const double now = run.clock.epoch_seconds();
    run.game.world.bullets.push_back(Bullet{IntRect{110, 110, 4, 4}, 0, 0, now, std::nullopt});
    run.game.world.bullets.push_back(Bullet{IntRect{310, 110, 4, 4}, 0, 0, now, std::nullopt});
    run.frame();
    // Both kills must take effect, including the one whose sound failed.
    EXPECT_TRUE(run.game.world.bots.empty());
    EXPECT_EQ(throws, 2);
    EXPECT_EQ(run.game.wave.update_timer, 1.0 / 60.0);  // the frame went on
}

TEST(WaveSimulation, MatchClientHitsDoNoDamage) {
    SimRun run;
    run.reset();
    // Set after reset(), because that call starts the run in single mode.
    run.game.match.is_match_client = true;
    const Bot& bot = run.add_bot(IntRect{100, 100, 32, 32});
    const auto id = bot.id;
    run.game.world.bullets.push_back(
        Bullet{IntRect{110, 110, 4, 4}, 0, 0, run.clock.epoch_seconds(), std::nullopt});
    run.frame();
    // The hit still uses up the bullet, but the bot stays on the field and no health entry is
    // created for it.
    EXPECT_TRUE(run.game.world.bullets.empty());
    EXPECT_EQ(run.game.world.bots.size(), 1u);
    EXPECT_FALSE(run.game.wave.bot_health.contains(id));
    EXPECT_EQ(run.game.world.bots[0].rect.x, 100);  // the match code moves bots, not this frame
}

TEST(WaveSimulation, HostKillsGiveNoLocalReward) {
    SimRun run;
    run.reset();
    run.game.match.is_match_host = true;
    set_weapon(run.game.weapons, "Laser");
    run.add_bot(IntRect{100, 100, 32, 32});
    run.game.world.bullets.push_back(
        Bullet{IntRect{110, 110, 4, 4}, 0, 0, run.clock.epoch_seconds(), std::nullopt});
    run.frame();
    // The host does remove the bot, but score and coins stay untouched, unlike after the same kill
    // in a single run.
    EXPECT_TRUE(run.game.world.bots.empty());
    EXPECT_EQ(run.game.wave.score, 0);
    EXPECT_TRUE(run.coins.empty());
}

TEST(WaveSimulation, RelayedMatchDriftsBotsAndPowerUps) {
    SimRun run;
    run.reset();
    run.game.match.is_match_client = true;
    run.game.match.is_backend_match = true;
    run.add_bot(IntRect{100, 100, 32, 32});
    // Bots drift 2 pixels down per frame: 100 becomes 102 and stays, while 615 becomes 617, which
    // lies beyond 616, so that bot is removed.
    run.add_bot(IntRect{100, 615, 32, 32});  // top passes 616 after the drift
    run.game.world.power_ups.push_back(PowerUp{"health", IntRect{50, 200, 16, 16}, 0});
    run.frame();
    ASSERT_EQ(run.game.world.bots.size(), 1u);
    EXPECT_EQ(run.game.world.bots[0].rect.y, 102);
    EXPECT_EQ(run.game.world.power_ups.at(0).rect.y, 202);
}

TEST(WaveSimulation, PowerUpsSpawnFallAndHeal) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    // 54 frames are 18 groups of 50 ms, exactly 900 ms, and no power-up is due yet. The next frame
    // brings the time to 917 ms and the first power-up with it.
    for (int i = 0; i < 54; ++i) {  // about 900 ms
        run.frame();
    }
    EXPECT_EQ(run.game.world.power_ups.size(), 0u);
    run.frame();
    ASSERT_EQ(run.game.world.power_ups.size(), 1u);
    const PowerUp spawned = run.game.world.power_ups[0];
    EXPECT_GE(spawned.rect.x, 20);
    // A 16-pixel power-up that keeps 20 pixels from the right edge starts at 900 - 20 - 16 = 864
    // at most.
    EXPECT_LE(spawned.rect.x, 900 - 36);

    run.game.world.power_ups.clear();
    run.game.wave.player_health = 90;
    run.game.wave.player_invulnerable_timer = 110;
    const IntRect p = run.player();
    // Both power-ups overlap the player, so a single frame picks up the two.
    run.game.world.power_ups.push_back(PowerUp{"health", IntRect{p.x, p.y - 1, 16, 16}, 0});
    run.game.world.power_ups.push_back(PowerUp{"shield", IntRect{p.x + 8, p.y, 16, 16}, 0});
    run.frame();
    EXPECT_EQ(run.game.wave.player_health, 100);
    EXPECT_EQ(run.game.wave.player_invulnerable_timer, 300);
    EXPECT_EQ(run.game.banner.message(), "Shield Active!");
    EXPECT_EQ(run.game.banner.timer(), 60);
}

TEST(WaveSimulation, ReloadFinishesInsideTheUpdate) {
    SimRun run;
    run.reset();
    run.game.wave.bot_spawn_timer = 1'000'000'000;
    auto& w = run.game.weapons;
    // With an empty magazine and 30 in reserve, the reload moves 12 rounds over and leaves 30 - 12
    // = 18.
    w.ammo_in_mag["Pistol"] = 0;
    w.ammo_reserve["Pistol"] = 30;
    _start_reload(w, run.game.banner, static_cast<std::int64_t>(run.clock.ticks_ms()));
    ASSERT_TRUE(w.is_reloading);
    // The first frame adds 17 ms, so the update sees 1407 ms since the reload began.
    run.clock.advance_ms(1390);
    run.frame();  // 1406-1407 ms
    EXPECT_FALSE(w.is_reloading);
    EXPECT_EQ(w.ammo_in_mag["Pistol"], 12);
    EXPECT_EQ(w.ammo_reserve["Pistol"], 18);
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

TEST(WaveSimulation, BloodBurstStaysInItsRanges) {
    WaveState wave;
    // The fixed seed repeats the same draws on every run, so the checks near the edges of the
    // ranges do not pass or fail by chance.
    RandomEngine rng(3);
    // Each starting value lies beyond the opposite end of its range, so the first particle already
    // replaces it.
    int min_life = 100, max_life = 0;
    double min_v = 10, max_v = -10;
    for (int burst = 0; burst < 200; ++burst) {
        spawn_blood(wave, 50, 60, rng);
    }
    // 200 bursts of 20 particles each.
    ASSERT_EQ(wave.blood_particles.size(), 4000u);
    for (const auto& p : wave.blood_particles) {
        EXPECT_EQ(p.x, 50);
        EXPECT_EQ(p.y, 60);
        min_life = std::min(min_life, p.life);
        max_life = std::max(max_life, p.life);
        min_v = std::min({min_v, p.vx, p.vy});
        max_v = std::max({max_v, p.vx, p.vy});
    }
    // Life must reach both ends of its range exactly. Velocities are fractions that may never hit
    // 4 itself, so coming within 0.1 of it on either side is enough.
    EXPECT_EQ(min_life, 20);
    EXPECT_EQ(max_life, 40);
    EXPECT_GE(min_v, -4.0);
    EXPECT_LE(max_v, 4.0);
    EXPECT_LT(min_v, -3.9);
    EXPECT_GT(max_v, 3.9);
    // Particles age one step per drawing and vanish at 0.
    WaveState one;
    // A life of 2 lasts two steps: the first moves the particle and leaves 1, the second reaches 0
    // and removes it.
    one.blood_particles.push_back(BloodParticle{0, 0, 1.5, -2.0, 2});
    advance_blood_particles(one);
    EXPECT_EQ(one.blood_particles[0].x, 1.5);
    EXPECT_EQ(one.blood_particles[0].y, -2.0);
    advance_blood_particles(one);
    EXPECT_TRUE(one.blood_particles.empty());
}

}  // namespace
}  // namespace kelvaro
