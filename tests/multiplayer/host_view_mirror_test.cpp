/*
 * Runs mirror_host_view on a ready-made match and checks what lands in the host's own GameSession.
 * The match gives positions as centres with fractions, while the view holds whole-pixel rectangles
 * by their top-left corner. Squares and bullets the view already shows are kept or corrected
 * against the match, so some tests fill the view first.
 */
#include <gtest/gtest.h>

#include "core/game_session.h"
#include "multiplayer/host_view_mirror.h"

namespace kelvaro {
namespace {

constexpr double NOW = 1'800'000'000.0;

MatchState match_with_players() {
    MatchState state = new_match_state(NOW);
    MatchPlayer host;
    host.x = 450;
    host.y = 584;
    host.health = 70;
    host.color = "blue";
    state.players.put("hoster", host);
    MatchPlayer amy;
    amy.x = 100.5;
    amy.y = 200;
    amy.color = "red";
    amy.rank = "admin";
    state.players.put("amy", amy);
    MatchPlayer ghost;  // joined by input only
    ghost.x = 5;
    ghost.y = 6;
    state.players.put("ghost", ghost);
    state.wave = 4;
    state.score = 120;
    return state;
}

TEST(HostViewMirror, TheHostSeesItselfAndTheOthers) {
    GameSession game;
    mirror_host_view(game, match_with_players(), "hoster", 55, NOW);
    ASSERT_EQ(game.world.players.size(), 1u);
    // The centre (450, 584) less half of the 32 px square gives the corner (434, 568).
    EXPECT_EQ(game.world.players[0], (IntRect{434, 568, 32, 32}));
    EXPECT_EQ(game.wave.player_health, 70);
    EXPECT_EQ(game.wave.wave, 4);
    EXPECT_EQ(game.wave.score, 120);
    const RemotePlayers& remote = game.world.remote_players;
    EXPECT_FALSE(remote.contains("hoster"));
    EXPECT_EQ(remote.at("amy").rank, "admin");
    EXPECT_EQ(remote.at("ghost").color, "blue");
    EXPECT_EQ(remote.at("ghost").rank, "player");
    const MatchRoster& network = game.world.network_players;
    EXPECT_EQ(network.size(), 3u);
    ASSERT_NE(network.find("amy"), nullptr);
    EXPECT_EQ(network.find("amy")->x, 100.5);
    ASSERT_NE(network.find("ghost"), nullptr);
    // The roster keeps a rank nobody gave as absent, although remote_players shows "player" for
    // the same ghost.
    EXPECT_FALSE(network.find("ghost")->rank.has_value());
}

TEST(HostViewMirror, TheHostsSquareFollowsOnlyWhenFarFromItsPosition) {
    GameSession game;
    game.world.players = {IntRect{434 - 90, 568, 32, 32}};
    mirror_host_view(game, match_with_players(), "hoster", 55, NOW);
    EXPECT_EQ(game.world.players[0].x, 344);  // 90 px: the local prediction stays
    // At 120 px off, the square is put back on the match position, so the limit lies between this
    // and the 90 px above.
    game.world.players = {IntRect{434, 568 - 120, 32, 32}};
    mirror_host_view(game, match_with_players(), "hoster", 55, NOW);
    EXPECT_EQ(game.world.players[0], (IntRect{434, 568, 32, 32}));
}

TEST(HostViewMirror, ShownBulletsFollowTheHostsBulletsOfTheSameOwner) {
    GameSession game;
    auto& shown = game.world.bullets;
    shown.emplace_back(IntRect{95, 95, 4, 4}, 0.0, 0.0, NOW - 1, std::string("amy"));
    // The match has no bullet with this id, so the entry goes; the next one has no id yet and may
    // still be confirmed, so it stays.
    shown.emplace_back(IntRect{300, 300, 4, 4}, 0.0, 0.0, NOW - 1, std::string("hoster"),
                       std::string("b-gone"));
    shown.emplace_back(IntRect{400, 400, 4, 4}, 0.0, 0.0, NOW - 1, std::string("hoster"));
    MatchState state = match_with_players();
    // b1-0 lies about 17 px from amy's shot at (95, 95), near enough to take that entry over
    // instead of adding a second.
    state.bullets = {HostBullet{"b1-0", 110.8, 100.2, 20, -8, "amy", 12},
                     HostBullet{"b2-0", 402, 402, 0, 24, "amy", 12}};  // another owner's spot
    mirror_host_view(game, state, "hoster", 55, NOW);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].rect, (IntRect{110, 100, 4, 4}));
    EXPECT_EQ(shown[0].server_id, "b1-0");
    EXPECT_DOUBLE_EQ(shown[0].vx, 10.0);
    EXPECT_EQ(shown[1].server_id, "");  // the host's own unconfirmed shot stays
    EXPECT_EQ(shown[2].server_id, "b2-0");
    EXPECT_EQ(shown[2].rect, (IntRect{402, 402, 4, 8}));
}

TEST(HostViewMirror, EnemiesAndPowerUpsAreTheMatchsOwn) {
    GameSession game;
    game.world.bots = {Bot{IntRect{0, 0, 32, 32}, 1}};
    MatchState state = match_with_players();
    state.enemies = {MatchEnemy{"z123", 10.9, 70.2, 64, 64, 480}};
    state.power_ups = {MatchPowerUp{"p9", "damage_boost", 40, 50}};
    mirror_host_view(game, state, "hoster", 55, NOW);
    ASSERT_EQ(game.world.bots.size(), 1u);
    // Fractions are cut off, not rounded: 10.9 becomes 10.
    EXPECT_EQ(game.world.bots[0].rect, (IntRect{10, 70, 64, 64}));
    // "z123" becomes the key 123, and this 64 px enemy has its health filed under boss_health.
    EXPECT_EQ(game.wave.boss_health.at(123), 480);
    ASSERT_EQ(game.world.power_ups.size(), 1u);
    EXPECT_EQ(game.world.power_ups[0].type, "damage_boost");
}

}  // namespace
}  // namespace kelvaro
