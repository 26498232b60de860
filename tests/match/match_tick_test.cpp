/*
 * Drives the match simulation one tick at a time and checks movement, shooting, damage, waves,
 * spawning, power-ups and the end of a match. A test sets up players, enemies or bullets directly
 * in the state, runs simulate_tick through a small fixture and then reads the state, the report's
 * diagnostics and the collected toasts. The clock stands still unless a test moves it, so timers
 * counted in ticks and intervals measured in seconds can be tested apart. A fixed random seed
 * makes spawn positions repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "match/match_tick.h"

namespace kelvaro {
namespace {

// Seconds. Ids made during a tick carry this clock in milliseconds, which is why the expected ids
// below begin with 1700000000000 or 1700000001400.
constexpr double START = 1'700'000'000.0;

// A match on a 900 x 700 window driven tick by tick, collecting every toast.
struct Match {
    MatchState state = new_match_state(START);
    std::vector<IntRect> scenery;
    RandomEngine rng{11};
    double now = START;
    std::string map = "grass";
    double multiplier = 1.0;
    std::vector<MatchNotice> toasts;

    // Tests finish setting fields through the returned reference before they add the next player;
    // keep that order, or look the player up again with player().
    MatchPlayer& add(const std::string& name, double x, double y) {
        MatchPlayer player;
        player.x = x;
        player.y = y;
        return state.players.put(name, player);
    }
    // The name must already have been added, because the result of find is dereferenced unchecked.
    MatchPlayer& player(const std::string& name) { return *state.players.find(name); }
    TickReport tick() {
        const TickEnv env{now, 900, 700, map, multiplier, scenery, rng};
        TickReport report = simulate_tick(state, env);
        // Notices are copied out before end_tick closes the tick, so toasted() can search
        // everything announced since the match began, not just the last tick.
        toasts.insert(toasts.end(), state.notifications.begin(), state.notifications.end());
        end_tick(state);
        return report;
    }
    void ticks(int count) {
        // The clock is not moved here, so a run of ticks advances the tick counters but not the
        // wave pause or the spawn interval.
        for (int i = 0; i < count; ++i) {
            tick();
        }
    }
    bool toasted(const std::string& text) const {
        for (const auto& t : toasts) {
            if (t.text == text) {
                return true;
            }
        }
        return false;
    }
    // An enemy that stays out of everybody's way unless placed on purpose.
    MatchEnemy& enemy_at(double x, double y, int size = 32, int hp = 20) {
        // x and y are the top-left corner of the enemy's box, whereas a player's x and y are its
        // centre. To put a 32-pixel enemy right on a player at (200, 300), pass (184, 284). Each
        // enemy added here gets the id z1.
        state.enemies.push_back(MatchEnemy{"z1", x, y, size, size, hp});
        return state.enemies.back();
    }
    // Spawning is done for this wave: only the enemies a test adds are in play.
    void no_spawns() { state.enemies_spawned = state.enemies_per_wave; }
};

TEST(MatchTick, PlayersMoveTenPixelsAStepWithinTheFieldAndAroundScenery) {
    struct Case {
        const char* name;
        double x, y;
        bool left, right, up, down;
        std::vector<IntRect> scenery;
        double x_after, y_after;
    };
    // The vertical limits are 60 for the top bar and 700 - 84 = 616 for the bottom bar. The box
    // cases show a half width of 16: a step from 100 to 110 puts the player's right side at 126,
    // which overlaps a box starting at 120 but only touches one starting at 126. Each direction is
    // tried separately, so with both keys held a blocked left step still leaves the right step,
    // ending at 110 rather than 100.
    const std::vector<Case> cases{
        {"right", 100, 300, false, true, false, false, {}, 110, 300},
        {"left stops at the left edge", 5, 300, true, false, false, false, {}, 0, 300},
        {"right stops at the window width", 895, 300, false, true, false, false, {}, 900, 300},
        {"up stops at the top bar", 100, 65, false, false, true, false, {}, 100, 60},
        {"down stops above the bottom bar", 100, 610, false, false, false, true, {}, 100, 616},
        {"left and right cancel", 100, 300, true, true, false, false, {}, 100, 300},
        {"blocked by a box", 100, 300, false, true, false, false, {{120, 280, 20, 40}}, 100, 300},
        {"touching a box is not blocked",
         100,
         300,
         false,
         true,
         false,
         false,
         {{126, 280, 20, 40}},
         110,
         300},
        {"slides along a box on the other axis",
         100,
         300,
         false,
         true,
         false,
         true,
         {{120, 250, 20, 60}},
         100,
         310},
        {"each step on its own: left blocked, right taken",
         100,
         300,
         true,
         true,
         false,
         false,
         {{70, 280, 10, 40}},
         110,
         300},
    };
    for (const auto& c : cases) {
        Match match;
        match.no_spawns();
        match.scenery = c.scenery;
        MatchPlayer& p = match.add("amy", c.x, c.y);
        p.left = c.left;
        p.right = c.right;
        p.up = c.up;
        p.down = c.down;
        match.tick();
        EXPECT_EQ(match.player("amy").x, c.x_after) << c.name;
        EXPECT_EQ(match.player("amy").y, c.y_after) << c.name;
    }
}

TEST(MatchTick, DeadPlayersAreFrozen) {
    Match match;
    match.no_spawns();
    MatchPlayer& dead = match.add("amy", 100, 300);
    dead.health = 0;
    dead.right = true;
    dead.shoot = true;
    dead.invulnerable = 5;
    // A living player keeps the match from ending, so the checks on amy show the effect of her
    // being dead and not of a match that is over.
    match.add("bob", 500, 300);
    match.tick();
    EXPECT_EQ(match.player("amy").x, 100);
    EXPECT_EQ(match.player("amy").invulnerable, 5);
    EXPECT_TRUE(match.state.bullets.empty());
}

// Fire held down gives one shot until it is released. Rapid fire repeats while the key is held,
// but neither mode shoots for a player who is standing still.
TEST(MatchTick, OnlyAMovingPlayerShootsOncePerPressOrEveryFourthTickWithRapidFire) {
    struct Case {
        const char* name;
        bool moving;
        int rapid_fire;
        int ticks;
        std::size_t shots;
    };
    const Case cases[] = {
        {"standing with fire held", false, 0, 12, 0},
        {"moving with fire held, no rapid fire", true, 0, 12, 1},
        {"moving with rapid fire", true, 600, 12, 3},  // ticks 0, 4 and 8
        {"standing with rapid fire", false, 600, 12, 0},
    };
    for (const auto& c : cases) {
        Match match;
        match.no_spawns();
        MatchPlayer& p = match.add("amy", 450, 400);
        p.shoot = true;
        p.left = c.moving;
        // Opposite keys count as moving although the two steps cancel, so the player keeps its
        // place for the whole run.
        p.right = c.moving;  // moving without getting anywhere
        p.rapid_fire_timer = c.rapid_fire;
        p.mouse_x = 450;
        p.mouse_y = 100;
        std::size_t shots = 0;
        for (int i = 0; i < c.ticks; ++i) {
            // There are no enemies to hit, so each diagnostic is one shot. Counting bullets
            // instead would go wrong for a weapon that fires several at once.
            shots += match.tick().diagnostics.size();
        }
        EXPECT_EQ(shots, c.shots) << c.name;
    }
}

TEST(MatchTick, ReleasingAndPressingAgainShootsAgain) {
    Match match;
    match.no_spawns();
    MatchPlayer& p = match.add("amy", 450, 400);
    p.up = true;
    p.shoot = true;
    EXPECT_EQ(match.tick().diagnostics.size(), 1u);
    EXPECT_EQ(match.tick().diagnostics.size(), 0u);
    match.player("amy").shoot = false;
    // A tick has to run with fire released; setting the flag to false and back to true between two
    // ticks would go unnoticed.
    match.tick();
    match.player("amy").shoot = true;
    EXPECT_EQ(match.tick().diagnostics.size(), 1u);
}

TEST(MatchTick, AShotUsesTheWeaponAtDoubleSpeedFromAboveThePlayer) {
    Match match;
    match.no_spawns();
    MatchPlayer& p = match.add("amy", 450.7, 400.9);
    p.right = true;
    p.left = true;
    p.shoot = true;
    p.weapon = "Shotgun";
    p.damage_boost_timer = 10;
    p.mouse_x = 450;
    p.mouse_y = 0;
    const TickReport report = match.tick();
    ASSERT_EQ(report.diagnostics.size(), 1u);
    // The muzzle is 8 pixels above the player and the position loses its fraction: 450.7 becomes
    // 450, and 400.9 less 8 becomes 392.
    EXPECT_EQ(report.diagnostics[0],
              "[HOST] amy spawned 5 bullets with Shotgun toward (450,0) from (450,392)");
    ASSERT_EQ(match.state.bullets.size(), 5u);
    // Index 2 is the middle of the five bullets, so it flies straight at the mouse with no
    // sideways spread. The same index ends its id.
    const HostBullet& middle = match.state.bullets[2];
    EXPECT_EQ(middle.owner, "amy");
    EXPECT_EQ(middle.damage, 22);  // 11 doubled by the boost
    EXPECT_NEAR(std::hypot(middle.vx, middle.vy), 24.0, 1e-9);
    // Flown one tick already: from (450, 392) straight up.
    EXPECT_NEAR(middle.x, 450.0, 1e-9);
    EXPECT_NEAR(middle.y, 392.0 - 24.0, 1e-9);
    EXPECT_EQ(middle.id, "b1700000000000-2");
}

TEST(MatchTick, AnUnknownWeaponShootsAsThePistol) {
    Match match;
    match.no_spawns();
    MatchPlayer& p = match.add("amy", 450, 400);
    p.up = true;
    p.shoot = true;
    p.weapon = "Banana";
    const TickReport report = match.tick();
    ASSERT_EQ(match.state.bullets.size(), 1u);
    EXPECT_EQ(match.state.bullets[0].damage, 12);
    EXPECT_NE(report.diagnostics[0].find("with Pistol"), std::string::npos);
}

// The factors with a half in the result are exact in binary, so the products are true ties. The
// 4.5 row is the one that tells the rounding rules apart: rounding half up would give 5 and leave
// 15 of the 20 hit points, not 16.
TEST(MatchTick, DamageIsScaledByTheMapAndRoundedHalfToEven) {
    struct Case {
        double multiplier;
        int damage;
        int hp_left;
    };
    const Case cases[] = {
        {1.0, 12, 8},    {1.5, 12, 2},  // 18
        {1.125, 12, 6},                 // 13.5 -> 14
        {0.375, 12, 16},                // 4.5 -> 4
        {0.625, 12, 12},                // 7.5 -> 8
        {1.25, 9, 9},                   // 11.25 -> 11
    };
    for (const auto& c : cases) {
        Match match;
        match.no_spawns();
        match.multiplier = c.multiplier;
        match.enemy_at(400, 100);
        // The bullet has no speed and already lies inside the enemy's box, which spans 400 to 432
        // and 100 to 132. With no players in the match the enemy has nobody to chase and stays
        // put.
        match.state.bullets.push_back(HostBullet{"b1-0", 410, 110, 0, 0, "amy", c.damage});
        match.tick();
        ASSERT_EQ(match.state.enemies.size(), 1u) << c.multiplier;
        EXPECT_EQ(match.state.enemies[0].hp, c.hp_left) << c.multiplier;
        EXPECT_TRUE(match.state.bullets.empty()) << c.multiplier;
    }
}

TEST(MatchTick, AKillRemovesTheEnemyScoresTenAndTellsEveryone) {
    Match match;
    match.no_spawns();
    match.enemy_at(400, 100, 32, 12);
    // The damage equals the enemy's hit points, so reaching exactly 0 counts as a kill. No player
    // named amy is in the match; the toast takes the name from the bullet.
    match.state.bullets.push_back(HostBullet{"b1-0", 410, 110, 0, 0, "amy", 12});
    const TickReport report = match.tick();
    EXPECT_TRUE(match.state.enemies.empty());
    EXPECT_EQ(match.state.score, 10);
    EXPECT_TRUE(match.toasted("amy killed a zombie!"));
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0],
              "[HOST] Bullet b1-0 from amy hit enemy z1 at (410,110), hp left 0");
}

TEST(MatchTick, OnThePvpMapBulletsHitOtherPlayers) {
    struct Case {
        const char* name;
        const char* owner;
        int invulnerable;
        int health;
        int health_after;
        int invulnerable_after;
        const char* toast;
    };
    // A hit takes 12 and leaves 45 ticks of invulnerability, and health stops at 0 where 10 - 12
    // would be negative. In the third row the timer still drops from 3 to 2, since the countdown
    // runs whether or not a bullet is there.
    const Case cases[] = {
        {"a hit", "amy", 0, 100, 88, 45, "amy hit bob for 12!"},
        {"the elimination", "amy", 0, 10, 0, 45, "bob was eliminated by amy!"},
        {"an invulnerable player", "amy", 3, 100, 100, 2, nullptr},
        {"one's own bullet", "bob", 0, 100, 100, 0, nullptr},
    };
    for (const auto& c : cases) {
        Match match;
        match.map = "pvp";
        match.add("amy", 100, 500);
        MatchPlayer& bob = match.add("bob", 400, 300);
        bob.health = c.health;
        bob.invulnerable = c.invulnerable;
        match.state.bullets.push_back(HostBullet{"b1-0", 398, 296, 0, 0, c.owner, 12});
        match.tick();
        EXPECT_EQ(match.player("bob").health, c.health_after) << c.name;
        EXPECT_EQ(match.player("bob").invulnerable, c.invulnerable_after) << c.name;
        // A null toast also means that the bullet did not hit: it passes through an invulnerable
        // player or its own owner and stays in play.
        EXPECT_EQ(match.state.bullets.empty(), c.toast != nullptr) << c.name;
        if (c.toast != nullptr) {
            EXPECT_TRUE(match.toasted(c.toast)) << c.name;
        }
    }
}

TEST(MatchTick, OnThePvpMapABulletOnAnEnemyHitsOnlyTheEnemy) {
    Match match;
    match.map = "pvp";
    match.add("bob", 400, 300);
    match.enemy_at(390, 290);
    // The bullet lies on both the enemy and bob. The enemy takes it and keeps 8 of its 20 hit
    // points, so it is still there to walk into bob. Had the bullet hit bob as well, he would be
    // at 68 and not 80.
    match.state.bullets.push_back(HostBullet{"b1-0", 398, 296, 0, 0, "amy", 12});
    const TickReport report = match.tick();
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_NE(report.diagnostics[0].find("hit enemy z1"), std::string::npos);
    EXPECT_FALSE(match.toasted("amy hit bob for 12!"));
    // Bob is hurt only by the enemy walking into him.
    EXPECT_EQ(match.player("bob").health, 80);
    EXPECT_TRUE(match.state.bullets.empty());
}

TEST(MatchTick, BulletsLeaveTheFieldOnEverySide) {
    struct Case {
        double x, y;
        bool kept;
    };
    // Bullets may go 20 pixels past an edge and are removed beyond that. These have no speed, so
    // the position given is the one judged.
    const Case cases[] = {{450, -20, true},  {450, -21, false}, {450, 720, true}, {450, 721, false},
                          {-21, 300, false}, {921, 300, false}, {920, 300, true}};
    for (const auto& c : cases) {
        Match match;
        match.no_spawns();
        match.state.bullets.push_back(HostBullet{"b1-0", c.x, c.y, 0, 0, "amy", 12});
        match.tick();
        EXPECT_EQ(match.state.bullets.size(), c.kept ? 1u : 0u) << c.x << "," << c.y;
    }
}

TEST(MatchTick, AClearedWaveWaitsThreeSecondsThenTheNextBegins) {
    Match match;
    match.add("amy", 450, 400);
    // The quota is met and no enemy is alive, which together make the wave clear on the next tick.
    match.no_spawns();
    match.tick();
    EXPECT_TRUE(match.state.wave_complete);
    EXPECT_TRUE(match.toasted("Wave 1 Clear!"));
    match.now += 2.9;
    match.tick();
    EXPECT_EQ(match.state.wave, 1);
    match.now += 0.1;
    match.tick();
    EXPECT_EQ(match.state.wave, 2);
    EXPECT_FALSE(match.state.wave_complete);
    EXPECT_EQ(match.state.enemies_per_wave, 13);
    EXPECT_DOUBLE_EQ(match.state.spawn_interval, 1.24);
    EXPECT_TRUE(match.toasted("Wave 2 Starting..."));
    // The new wave's first enemy comes at once: the last spawn was long ago.
    EXPECT_EQ(match.state.enemies_spawned, 1);
}

TEST(MatchTick, WaveSizesAndSpawnIntervals) {
    struct Case {
        int wave;
        int enemies;
        double interval;
    };
    // The rows follow 5 + 4 * wave, capped at 45, and 1.4 - 0.08 * wave, held at 0.35 or above.
    // Wave 5 gives 25 and 1.0; wave 11 would give 49 and is capped; wave 14 would give 0.28 and is
    // raised to 0.35.
    const Case cases[] = {{2, 13, 1.24},  {5, 25, 1.0},   {10, 45, 0.6}, {11, 45, 0.52},
                          {13, 45, 0.36}, {14, 45, 0.35}, {30, 45, 0.35}};
    for (const auto& c : cases) {
        EXPECT_EQ(match_wave_enemies(c.wave), c.enemies) << c.wave;
        EXPECT_NEAR(match_spawn_interval(c.wave), c.interval, 1e-9) << c.wave;
    }
}

TEST(MatchTick, EnemiesSpawnEveryIntervalUpToTheQuota) {
    Match match;
    match.add("amy", 450, 400);
    // Nothing spawns at the start time itself, because the first interval of 1.4 seconds has yet
    // to pass.
    match.tick();
    EXPECT_TRUE(match.state.enemies.empty());
    match.now += 1.4;
    match.tick();
    ASSERT_EQ(match.state.enemies.size(), 1u);
    const MatchEnemy& first = match.state.enemies[0];
    EXPECT_EQ(first.w, 32);
    EXPECT_EQ(first.hp, 20);
    EXPECT_EQ(first.id, "z1700000001400");
    // Ten more intervals pass, but the first wave's quota of 5 stops the spawning. The check reads
    // enemies_spawned and not the list's size, since an enemy that touches a player leaves the
    // list.
    for (int i = 0; i < 10; ++i) {
        match.now += 1.4;
        match.tick();
    }
    EXPECT_EQ(match.state.enemies_spawned, 5);
    for (const MatchEnemy& e : match.state.enemies) {
        EXPECT_GE(e.x, 0);
        EXPECT_LE(e.x, 900 - 32);
        EXPECT_GE(e.y, 60);
        EXPECT_LE(e.y, 700 - 84 - 32);
    }
}

TEST(MatchTick, TheLastEnemyOfWaveTenIsTheBoss) {
    Match match;
    match.add("amy", 450, 400);
    match.state.wave = 10;
    match.state.enemies_per_wave = match_wave_enemies(10);
    // Two of the 45 are still to come: the 44th is an ordinary enemy and the 45th is the boss.
    match.state.enemies_spawned = match.state.enemies_per_wave - 2;
    match.now += 2;
    match.tick();
    ASSERT_EQ(match.state.enemies.size(), 1u);
    EXPECT_EQ(match.state.enemies[0].w, 32);
    match.now += 2;
    match.tick();
    ASSERT_EQ(match.state.enemies.size(), 2u);
    const MatchEnemy& boss = match.state.enemies[1];
    EXPECT_EQ(boss.w, 64);
    EXPECT_EQ(boss.h, 64);
    EXPECT_EQ(boss.hp, 500);
    EXPECT_LE(boss.y, 700 - 84 - 64);
}

TEST(MatchTick, ThePvpMapHasNoEnemiesButPowerUpsEveryFifteenSeconds) {
    Match match;
    match.map = "pvp";
    match.add("amy", 100, 100);
    // The 20 ticks cover 40 seconds in steps of 2. An interval that runs out between ticks is
    // noticed at the next one, and the following interval counts from there: 15 becomes 16, then
    // 31 becomes 32.
    for (int i = 0; i < 20; ++i) {
        match.now += 2.0;
        match.tick();
    }
    EXPECT_TRUE(match.state.enemies.empty());
    EXPECT_EQ(match.state.wave, 1);
    EXPECT_EQ(match.state.power_ups.size(), 2u);  // at 16 s and 32 s (the 40 s one is due at 48)
    for (const MatchPowerUp& p : match.state.power_ups) {
        EXPECT_GE(p.x, 20);
        EXPECT_LE(p.x, 900 - 36);
        EXPECT_GE(p.y, 20);
        EXPECT_LE(p.y, 700 - 100);
        EXPECT_EQ(p.id.front(), 'p');
    }
}

TEST(MatchTick, TheFirstLivingPlayerOnAPowerUpTakesIt) {
    Match match;
    match.no_spawns();
    MatchPlayer& dead = match.add("amy", 300, 300);
    dead.health = 0;
    MatchPlayer& bob = match.add("bob", 300, 300);
    bob.health = 50;
    match.add("cat", 300, 300);
    // All three players stand on the power-up. Amy is first in order but dead, so bob takes it and
    // gains 30, from 50 to 80.
    match.state.power_ups.push_back(MatchPowerUp{"p1", "health", 295, 295});
    match.tick();
    EXPECT_TRUE(match.state.power_ups.empty());
    EXPECT_EQ(match.player("bob").health, 80);
    EXPECT_EQ(match.player("cat").health, 100);
    EXPECT_TRUE(match.toasted("bob healed!"));
}

TEST(MatchTick, EnemiesChaseTheNearestLivingPlayer) {
    Match match;
    match.no_spawns();
    match.add("far", 800, 116);
    MatchPlayer& dead = match.add("dead", 120, 116);
    dead.health = 0;
    match.add("near", 300, 116);
    // The players share the enemy's centre height of 116, so the whole step of 3.6 pixels goes
    // along x and y must not change.
    match.enemy_at(84, 100);  // centre (100, 116)
    match.tick();
    EXPECT_NEAR(match.state.enemies[0].x, 84 + 3.6, 1e-9);
    EXPECT_NEAR(match.state.enemies[0].y, 100, 1e-9);
}

TEST(MatchTick, AnEnemyTouchingAPlayerHurtsItAndIsGone) {
    struct Case {
        const char* name;
        int size;
        int health;
        int invulnerable;
        int health_after;
        bool enemy_gone;
    };
    const Case cases[] = {
        {"an enemy", 32, 100, 0, 80, true},
        {"the boss", 64, 100, 0, 80, true},
        {"an invulnerable player", 32, 100, 10, 100, false},
        {"the last hit", 32, 15, 0, 0, true},
    };
    for (const auto& c : cases) {
        Match match;
        match.no_spawns();
        MatchPlayer& amy = match.add("amy", 400, 300);
        amy.health = c.health;
        amy.invulnerable = c.invulnerable;
        // Half the size is taken off so that the enemy's centre lies on the player whatever its
        // size. With 500 hit points it cannot have died of damage: it is gone because it touched
        // someone.
        match.enemy_at(400 - c.size / 2.0, 300 - c.size / 2.0, c.size, 500);
        match.tick();
        EXPECT_EQ(match.player("amy").health, c.health_after) << c.name;
        EXPECT_EQ(match.state.enemies.empty(), c.enemy_gone) << c.name;
        if (c.enemy_gone) {
            EXPECT_EQ(match.player("amy").invulnerable, 120) << c.name;
            EXPECT_TRUE(match.toasted("amy took 20 damage!")) << c.name;
        }
        // The touch costs 20, so 15 health ends at 0 and not at -5, and this toast comes only
        // then.
        EXPECT_EQ(match.toasted("amy has been eliminated!"), c.health_after == 0) << c.name;
    }
}

TEST(MatchTick, TheMatchEndsWhenEveryPlayerIsDead) {
    Match match;
    match.no_spawns();
    match.add("amy", 200, 300).health = 20;
    match.add("bob", 600, 300).health = 20;
    match.enemy_at(184, 284);
    EXPECT_FALSE(match.tick().match_over);
    EXPECT_EQ(match.player("amy").health, 0);
    // The first enemy vanished when it hit amy, so a second one is needed for bob. Bob being alive
    // is what kept the previous tick from ending the match.
    match.enemy_at(584, 284);
    const TickReport report = match.tick();
    EXPECT_TRUE(report.match_over);
    EXPECT_TRUE(match.state.ended);
    EXPECT_TRUE(match.toasted("ALL PLAYERS ELIMINATED!"));
    match.state.bullets.push_back(HostBullet{"b9-0", 10, 10, 5, 5, "amy", 1});
    // Only the tick that ends the match reports match_over; afterwards state.ended tells. A bullet
    // that still flew would be at 15.
    EXPECT_FALSE(match.tick().match_over);  // over: nothing moves any more
    EXPECT_EQ(match.state.bullets[0].x, 10);
}

// An empty player list must not count as everybody being dead, or a match would be over before
// anyone had joined.
TEST(MatchTick, AMatchWithoutPlayersNeverEnds) {
    Match match;
    match.no_spawns();
    EXPECT_FALSE(match.tick().match_over);
}

TEST(MatchTick, TimersCountDownForTheLiving) {
    Match match;
    match.no_spawns();
    MatchPlayer& amy = match.add("amy", 400, 300);
    amy.invulnerable = 2;
    amy.damage_boost_timer = 1;
    amy.rapid_fire_timer = 600;
    // Three ticks outlast the timers of 2 and 1, which must stop at 0 and not go negative.
    match.ticks(3);
    EXPECT_EQ(match.player("amy").invulnerable, 0);
    EXPECT_EQ(match.player("amy").damage_boost_timer, 0);
    EXPECT_EQ(match.player("amy").rapid_fire_timer, 597);
}

}  // namespace
}  // namespace kelvaro
