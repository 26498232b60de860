/*
 * Feeds hand-built state messages from a match host to apply_peer_state and checks what they leave
 * in a GameSession. Each test fills a session and a StateMessage, applies it through one helper
 * that fixes the local player as bob, and reads the world, wave counters or toasts back. The
 * session carries over between calls, so tests that apply more than once depend on the order and
 * on the times passed in. Players, bots and power-ups absent from a message disappear, while
 * counters it leaves out keep their value and local bullets without an id stay.
 */
#include <gtest/gtest.h>

#include "core/game_session.h"
#include "multiplayer/peer_state_apply.h"

namespace kelvaro {
namespace {

// Seconds, as a double. Adding 0.5 or 1.0 stays exact at this size, so the sample times below can
// be compared with EXPECT_EQ.
constexpr double NOW = 1'800'000'000.0;

// Both coordinates are optional, so a test can send a player whose position the host left out;
// health keeps its default unless the test sets it.
StatePlayer player(const std::string& name, std::optional<int> x, std::optional<int> y) {
    StatePlayer p;
    p.username = name;
    p.x = x;
    p.y = y;
    return p;
}

// Bob is the local player in each test. 777 is the arrival's tick, which new power-ups take as
// their spawn time, and 900 by 700 is the field size behind the default position (450, 580).
void apply(GameSession& game, const StateMessage& state, double now = NOW) {
    apply_peer_state(game, state, StateArrival{"bob", now, 777, 900, 700});
}

// Distance is judged per axis from the centre of the square. A local left edge of 384 puts the
// centre at 400, 100 px from the host's 300, so the square moves; an edge of 374 gives 90 px and
// it stays. In y the limit is pinned to the pixel: 96 px stays, 97 px jumps.
TEST(PeerStateApply, TheLocalSquareJumpsOnlyWhenFarFromTheHostsPosition) {
    struct Case {
        const char* name;
        IntRect local;
        IntRect after;
    };
    // The host has bob centred on (300, 400): top-left (284, 384).
    const Case cases[] = {
        {"100 px away in x jumps", {384, 384, 32, 32}, {284, 384, 32, 32}},
        {"90 px away in x stays", {374, 384, 32, 32}, {374, 384, 32, 32}},
        {"97 px away in y jumps", {284, 287, 32, 32}, {284, 384, 32, 32}},
        {"96 px away in y stays", {284, 288, 32, 32}, {284, 288, 32, 32}},
    };
    // A new session for each case, so a square moved by one case can't change the distance
    // measured in the next.
    for (const auto& c : cases) {
        GameSession game;
        game.world.players = {c.local};
        StateMessage state;
        state.players = {player("bob", 300, 400)};
        apply(game, state);
        EXPECT_EQ(game.world.players[0], c.after) << c.name;
    }
    // A session without a local square gets one at the host's position, whatever the distance:
    // centre 300 less half of 32 gives a left edge of 284.
    GameSession fresh;
    StateMessage state;
    state.players = {player("bob", 300, 400)};
    apply(fresh, state);
    ASSERT_EQ(fresh.world.players.size(), 1u);
    EXPECT_EQ(fresh.world.players[0], (IntRect{284, 384, 32, 32}));
}

// Bob's own health goes to the wave counters the game plays with and also into remote_players. His
// entry there keeps no position samples, because his square is moved by the jump rule instead.
TEST(PeerStateApply, OwnEntryGivesHealthAndIsAmongThePlayersData) {
    GameSession game;
    StateMessage state;
    StatePlayer own = player("bob", 300, 400);
    own.health = 35;
    own.max_health = 120;
    state.players = {own};
    apply(game, state);
    EXPECT_EQ(game.wave.player_health, 35);
    EXPECT_EQ(game.wave.max_player_health, 120);
    EXPECT_EQ(game.world.remote_players.at("bob").health, 35);
    EXPECT_TRUE(game.world.remote_players.at("bob").samples.empty());
}

TEST(PeerStateApply, OtherPlayersKeepOneSecondOfSamplesAndAreForgottenWhenAbsent) {
    GameSession game;
    StateMessage state;
    state.players = {player("amy", 10, 20), player("cat", std::nullopt, std::nullopt)};
    apply(game, state, NOW);
    apply(game, state, NOW + 0.5);
    apply(game, state, NOW + 1.0);  // the first sample is now 1.0 s old: dropped
    // This reference is good only until the apply without amy below, which removes her entry, so
    // her samples are checked before that call.
    const std::vector<PositionSample>& amy = game.world.remote_players.at("amy").samples;
    ASSERT_EQ(amy.size(), 2u);
    EXPECT_EQ(amy[0].time, NOW + 0.5);
    EXPECT_EQ(amy[1], (PositionSample{NOW + 1.0, 10, 20}));
    // A player without a position stands at the middle, 120 px above the bottom.
    EXPECT_EQ(game.world.remote_players.at("cat").samples[0].x, 450);
    EXPECT_EQ(game.world.remote_players.at("cat").samples[0].y, 580);

    // Absence from one message is enough to forget a player: amy's last sample is just 0.1 s old
    // here and she still goes.
    StateMessage without_amy;
    without_amy.players = {player("cat", 1, 1)};
    apply(game, without_amy, NOW + 1.1);
    EXPECT_FALSE(game.world.remote_players.contains("amy"));
    EXPECT_TRUE(game.world.remote_players.contains("cat"));
}

// Only the level is set in the message. An unset counter has to mean "no news", otherwise a
// partial state would reset the wave and the score.
TEST(PeerStateApply, MissingCountersStayAsTheyWere) {
    GameSession game;
    game.wave.wave = 3;
    game.wave.score = 40;
    StateMessage state;
    state.level = 5;
    apply(game, state);
    EXPECT_EQ(game.wave.wave, 3);
    EXPECT_EQ(game.wave.score, 40);
    EXPECT_EQ(game.wave.level, 5);
}

// Five bullets go in and five come out: cat's is removed, the one for eve is added, and the order
// of the others is kept. So bob's unconfirmed bullet moves from index 4 to index 3.
TEST(PeerStateApply, BulletsFollowTheHostsByOwnerOrNearness) {
    GameSession game;
    auto& bullets = game.world.bullets;
    bullets.emplace_back(IntRect{500, 500, 4, 4}, 1.0, 1.0, NOW - 1, std::string("amy"));
    bullets.emplace_back(IntRect{600, 600, 4, 4}, 1.0, 1.0, NOW - 1, std::string("amy"));
    // Its centre is (102, 105), 8 px from the host's b2-0 at (110, 105), so it is matched by
    // nearness although the owners differ.
    bullets.emplace_back(IntRect{100, 100, 4, 10}, 0.0, -10.0, NOW - 1, std::string("bob"));
    bullets.emplace_back(IntRect{700, 100, 4, 4}, 0.0, 0.0, NOW - 1, std::string("cat"),
                         std::string("b-old"));
    bullets.emplace_back(IntRect{800, 100, 4, 4}, 0.0, 0.0, NOW - 1, std::string("bob"));
    StateMessage state;
    state.bullets = {
        StateBullet{"b1-0", 40, 50, 20, 0, "amy"},  // both of amy's map to her first
        StateBullet{"b1-1", 44, 54, 20, 0, "amy"},
        StateBullet{"b2-0", 110, 105, 0, -20, "dan"},  // near bob's: taken for it
        StateBullet{"b3-0", 300, 300, 2, 4, "eve"},    // nothing near: a new one
    };
    apply(game, state);
    ASSERT_EQ(bullets.size(), 5u);
    EXPECT_EQ(bullets[0].server_id, "b1-1");
    EXPECT_EQ(bullets[0].rect, (IntRect{42, 52, 4, 4}));  // centred on the second
    // Being matched renews the spawn time, which was a second old before the call.
    EXPECT_EQ(bullets[0].spawn_time, NOW);
    EXPECT_EQ(bullets[1].server_id, "");  // amy's second, unconfirmed: stays
    EXPECT_EQ(bullets[2].server_id, "b2-0");
    // A matched bullet keeps its own 4 by 10 size and is centred on the host's point: 110 - 2 =
    // 108 and 105 - 5 = 100.
    EXPECT_EQ(bullets[2].rect, (IntRect{108, 100, 4, 10}));
    EXPECT_DOUBLE_EQ(bullets[2].vy, -10.0);                          // per tick, shown per frame
    EXPECT_EQ(bullets[3].owner, std::optional<std::string>("bob"));  // the unconfirmed one
    EXPECT_EQ(bullets[4].server_id, "b3-0");
    // A new bullet has its top-left corner at the host's point, unlike a matched one, which is
    // centred on it.
    EXPECT_EQ(bullets[4].rect, (IntRect{300, 300, 4, 8}));
    EXPECT_EQ(bullets[4].owner, std::optional<std::string>("eve"));
    // cat's bullet carried an id the state no longer has: gone.
    for (const Bullet& b : bullets) {
        EXPECT_NE(b.server_id, "b-old");
    }
}

// Old entries must go from the health maps too, or a dead id such as 5 would keep its health. The
// id is the number after the letter, so z900 becomes 900. The 32 px enemy's health lands in
// bot_health and the 64 px one's in boss_health.
TEST(PeerStateApply, EnemiesAndPowerUpsAreReplacedWhole) {
    GameSession game;
    game.world.bots = {Bot{IntRect{1, 1, 32, 32}, 5}};
    game.wave.bot_health[5] = 3;
    game.world.power_ups = {PowerUp{"health", IntRect{1, 1, 16, 16}, 1}};
    StateMessage state;
    state.bots = {StateEnemy{"z900", IntRect{10, 70, 32, 32}, 12},
                  StateEnemy{"z901", IntRect{20, 80, 64, 64}, 450}};
    state.power_ups = {StatePowerUp{"p1", "rapid_fire", 30, 40}};
    apply(game, state);
    ASSERT_EQ(game.world.bots.size(), 2u);
    EXPECT_EQ(game.world.bots[0].id, 900);
    EXPECT_FALSE(game.wave.bot_health.contains(5));
    EXPECT_EQ(game.wave.bot_health.at(900), 12);
    EXPECT_EQ(game.wave.boss_health.at(901), 450);
    ASSERT_EQ(game.world.power_ups.size(), 1u);
    EXPECT_EQ(game.world.power_ups[0].type, "rapid_fire");
    EXPECT_EQ(game.world.power_ups[0].rect, (IntRect{30, 40, 16, 16}));
    EXPECT_EQ(game.world.power_ups[0].spawned_time, 777);
}

// Notices keep their order and colour and are stamped with the arrival time.
TEST(PeerStateApply, ToastsOfTheStateJoinTheQueue) {
    GameSession game;
    StateMessage state;
    state.notifications = {StateNotice{"Wave 2 Starting...", Rgb{255, 255, 255}},
                           StateNotice{"amy took 20 damage!", Rgb{255, 100, 100}}};
    apply(game, state);
    const auto toasts = game.notifications.snapshot();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].text, "amy took 20 damage!");
    EXPECT_EQ(toasts[1].color, (Rgb{255, 100, 100}));
    EXPECT_EQ(toasts[1].time, NOW);
}

}  // namespace
}  // namespace kelvaro
