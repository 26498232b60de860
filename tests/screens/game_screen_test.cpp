/*
 * Checks what a drawn frame of the running game looks like and what drawing it changes in the
 * client. A test fills the game, match or online state of a PlayFixture, calls draw_game, then
 * probes pixels, searches for rendered text or compares regions of two frames. Drawing is not
 * passive: it prunes expired notifications, stores missing health values, moves blood particles
 * and feeds the frame-rate meter, so the number and order of draws matter. The wave chip text, the
 * position interpolation and the meter are also tested directly, without drawing.
 */
#include <gtest/gtest.h>

#include "gfx/compositing.h"
#include "play_fixture.h"
#include "screens/game_screen.h"
#include "support/text_probe.h"
#include "ui/theme_helpers.h"

namespace kelvaro {
namespace {

using test::PlayFixture;

// Needs one exact match, so a blended edge pixel of a glyph does not count. The right and bottom
// edges are exclusive, and an empty rectangle gives false.
bool region_has(SDL_Surface* s, const SDL_Rect& r, Color c) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (gfx::get_pixel(s, x, y) == c) {
                return true;
            }
        }
    }
    return false;
}

// Stops at the first differing pixel. An empty rectangle compares equal, so callers must pass one
// with a real size, inside both surfaces.
bool same_region(SDL_Surface* a, SDL_Surface* b, const SDL_Rect& r) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            if (gfx::get_pixel(a, x, y) != gfx::get_pixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Draws a whole frame and hands back a copy the caller owns, because the next draw_game paints
// over the same window. Each call also advances the frame state, so two copies from one fixture
// are two successive frames.
gfx::SurfacePtr frame_copy(PlayFixture& f) {
    draw_game(f.client);
    return gfx::copy_surface(f.s());
}

TEST(GameScreen, ChipsHealthPanelAndToastsSitAtTheirFixedPlaces) {
    PlayFixture f;
    f.client.game.wave.score = 987654321;  // a long chip runs under the next one
    f.client.game.wave.player_health = 100;
    // Both toasts are dated from the fixture's clock, the one the frame is drawn by: one is 6
    // seconds old and must be gone, the other brand new.
    const double now = f.clock.epoch_seconds();
    f.client.game.notifications.add("old news", Rgb{0, 255, 255}, now - 6.0);
    f.client.game.notifications.add("fresh", Rgb{255, 0, 255}, now);
    draw_game(f.client);

    EXPECT_EQ(f.at(15, 27), Color(22, 30, 46)) << "score chip";
    EXPECT_EQ(f.at(133, 27), Color(42, 68, 104)) << "level chip drawn over the long score chip";
    EXPECT_EQ(f.at(223, 27), Color(64, 86, 112)) << "time chip";
    EXPECT_EQ(f.at(15, 65), Color(82, 70, 120)) << "wave chip";
    EXPECT_EQ(f.at(17, 117), Color(22, 30, 46)) << "health panel";
    EXPECT_EQ(f.at(36, 127), Color(58, 204, 106)) << "health bar fill";

    EXPECT_TRUE(region_has(f.s(), {10, 158, 200, 20}, Color(255, 0, 255)))
        << "first toast, under the health panel";
    EXPECT_FALSE(region_has(f.s(), {0, 88, 400, 63}, Color(255, 0, 255)))
        << "nothing of it on the health panel";
    EXPECT_FALSE(region_has(f.s(), {0, 120, 400, 80}, Color(0, 255, 255))) << "expired toast";
    ASSERT_EQ(f.client.game.notifications.snapshot().size(), 1u) << "pruned list stored back";
}

TEST(GameScreen, EnemiesRecordDefaultHealthAndBossesGetListBars) {
    PlayFixture f;
    auto& bots = f.client.game.world.bots;
    bots = {Bot{IntRect{500, 400, 32, 32}, 1}, Bot{IntRect{600, 450, 32, 32}, 2},
            Bot{IntRect{700, 300, 64, 64}, 3}, Bot{IntRect{420, 250, 64, 64}, 4}};
    // Bot 2 and boss 4 are left out of the health maps on purpose, so the frame itself has to
    // enter their defaults of 20 and 500.
    f.client.game.wave.bot_health[1] = 10;
    f.client.game.wave.boss_health[3] = 250;
    draw_game(f.client);

    // at() throws for a missing key, so a default that was not recorded fails here instead of
    // being created by the lookup.
    EXPECT_EQ(f.client.game.wave.bot_health.at(2), 20) << "default recorded by the frame";
    EXPECT_EQ(f.client.game.wave.boss_health.at(4), 500);

    // Bot 1: a 40 by 7 bar 14 px above it, half full.
    EXPECT_EQ(f.at(496 + 5, 389), Color(0, 180, 0));
    // The bar is centred on the bot: 500 + 16 - 20 = 496. Health 10 of 20 fills 20 of its 40 px,
    // so offset 5 is filled and offset 30 is not.
    EXPECT_EQ(f.at(496 + 30, 389), Color(120, 0, 0));
    EXPECT_EQ(f.at(516, 386), BLACK);
    // Boss 3 (index 2): 200 by 15 at (10, 211), 250 of 500.
    EXPECT_EQ(f.at(10, 211), BLACK);
    // Half of 200 px is 100, so the fill ends at x 110: 108 is still green and 112 already red.
    EXPECT_EQ(f.at(108, 218), GREEN);
    EXPECT_EQ(f.at(112, 218), RED);
    EXPECT_EQ(f.at(180, 218), RED);
    // Boss 4 (index 3) got its default of 500 on this same frame: a full bar at y 231.
    EXPECT_EQ(f.at(180, 238), GREEN);
    // The boss's own bar: 70 by 7, 18 px above it.
    EXPECT_EQ(f.at(735 - 35 + 30, 285), Color(0, 180, 0));
}

TEST(GameScreen, BulletsBloodAndPowerUps) {
    PlayFixture f;
    Bullet bullet;
    bullet.rect = IntRect{700, 300, 6, 6};
    f.client.game.world.bullets = {bullet};
    // The first particle steps 1.0 to the right and lasts two frames, the second stands still and
    // lasts one.
    f.client.game.wave.blood_particles = {BloodParticle{600.0, 500.0, 1.0, 0.0, 2},
                                          BloodParticle{300.0, 500.0, 0.0, 0.0, 1}};
    // The frame without the chest comes first. The particles do change between the two frames, but
    // they lie at y 500, clear of the regions compared below.
    const gfx::SurfacePtr without = frame_copy(f);
    f.client.game.world.power_ups = {PowerUp{"shield", IntRect{200, 400, 16, 16}, 0}};
    const gfx::SurfacePtr with = frame_copy(f);

    EXPECT_EQ(gfx::get_pixel(with.get(), 703, 303), Color(255, 74, 74));
    ASSERT_EQ(f.client.game.wave.blood_particles.size(), 0u) << "both used up after two frames";
    // Starting at x 600 and moving before being painted, the particle shows at 601 in the first
    // frame.
    EXPECT_EQ(gfx::get_pixel(without.get(), 601, 500), Color(180, 0, 0)) << "moved, then drawn";
    EXPECT_FALSE(same_region(with.get(), without.get(), {200, 400, 28, 28})) << "chest drawn";
    // The strip just right of the chest must be unchanged, which shows that the difference above
    // comes from the chest and not from the whole frame.
    EXPECT_TRUE(same_region(with.get(), without.get(), {240, 400, 20, 28}));
}

TEST(GameScreen, BlinkingPlayerKeepsItsNameTag) {
    struct Case {
        bool peer_match;
        int timer;   // single play
        int frames;  // peer matches
        bool hidden;
    };
    // In single play the blink follows player_invulnerable_timer: hidden at 3, shown at 7, hidden
    // again at 13, and steady at 0. A peer match client ignores that timer (3 leaves the player
    // visible) and follows player_invulnerable_frames, which hides it at 4.
    const Case cases[] = {{false, 0, 0, false}, {false, 3, 0, true}, {false, 7, 0, false},
                          {false, 13, 0, true}, {true, 3, 0, false}, {true, 0, 4, true}};
    // The reference frame has no player at all: a player's square that equals it means the sprite
    // was not drawn.
    PlayFixture plain;
    plain.client.game.world.players.clear();
    const gfx::SurfacePtr empty = frame_copy(plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timer) + "/" + std::to_string(c.frames));
        PlayFixture f;
        f.client.game.match.is_match_client = c.peer_match;
        f.client.game.wave.player_invulnerable_timer = c.timer;
        f.client.game.match.player_invulnerable_frames = c.frames;
        draw_game(f.client);
        const IntRect p = f.client.game.world.players.front();
        EXPECT_EQ(same_region(f.s(), empty.get(), {p.x, p.y, 32, 32}), c.hidden);
        // The tag lies 28 px above the sprite, outside the compared square, and must be there in
        // the hidden cases too.
        EXPECT_EQ(f.at(p.centerx(), p.y - 28), WHITE) << "name tag outline";
    }
}

TEST(GameScreen, HatIsDrawnOnlyOutsidePeerMatches) {
    // The six rows just above the player's square, where a hat adds pixels and the bare sprite
    // leaves the background.
    auto band = [](PlayFixture& f) {
        const IntRect p = f.client.game.world.players.front();
        return SDL_Rect{p.x, p.y - 6, 32, 6};
    };
    PlayFixture bare;
    const gfx::SurfacePtr no_hat = frame_copy(bare);
    PlayFixture single;
    single.client.hats.equipped_hat = "hat_crown";
    const gfx::SurfacePtr with_hat = frame_copy(single);
    PlayFixture hosted;
    hosted.client.hats.equipped_hat = "hat_crown";
    // Same hat as the single-play fixture, so the match flag alone has to keep it off.
    hosted.client.game.match.is_match_host = true;
    const gfx::SurfacePtr hosted_frame = frame_copy(hosted);

    EXPECT_FALSE(same_region(no_hat.get(), with_hat.get(), band(bare)));
    EXPECT_TRUE(same_region(no_hat.get(), hosted_frame.get(), band(bare)));
}

TEST(GameScreen, HostDrawsOtherPlayersButNotItself) {
    PlayFixture f;
    f.client.game.match.is_match_host = true;
    // The fixture's own player is amy. Her health of 10 would leave offset 25 of a drawn bar in
    // the empty colour, so the check below notices if the host draws its own entry.
    MatchPlayer amy;
    amy.x = 600;
    amy.y = 400;
    amy.health = 10;
    MatchPlayer bob;
    bob.x = 300;
    bob.y = 400;
    bob.health = 50;
    bob.color = "red";
    MatchPlayer eve;  // joined by input only: no colour or rank, full health
    eve.x = 450;
    eve.y = 700 - 120;
    MatchRoster& players = f.client.game.world.network_players;
    players.put("amy", amy);
    players.put("bob", bob);
    players.put("eve", eve);
    draw_game(f.client);
    EXPECT_EQ(f.at(300 - 18 + 5, 393), Color(58, 204, 106)) << "bob: half a bar";
    EXPECT_EQ(f.at(300 - 18 + 25, 393), Color(70, 18, 26));
    EXPECT_NE(f.at(600 - 18 + 25, 393), Color(70, 18, 26)) << "own entry skipped";
    // eve at (WIDTH div 2, HEIGHT - 120) with full health.
    EXPECT_EQ(f.at(450 - 18 + 30, 700 - 120 - 10 + 3), Color(58, 204, 106));
}

// Counts the pixels of the readout's text colour. Callers compare the result with zero: one black
// pixel in a line's strip means that the line is there.
int count_black(SDL_Surface* s, const SDL_Rect& r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) {
            n += gfx::get_pixel(s, x, y) == BLACK ? 1 : 0;
        }
    }
    return n;
}

TEST(GameScreen, ReadoutLinesFollowTheDisplaySettings) {
    struct Case {
        Json display;
        bool first_line, second_line;
    };
    // A missing setting counts as on. With show_fps off, the ping line takes the first strip (y 8)
    // and leaves the second (y 27) empty; with both off, both strips are empty.
    const Case cases[] = {
        {Json::object(), true, true},
        {{{"show_fps", false}}, true, false},  // the ping line moves up
        {{{"show_fps", false}, {"show_net", false}}, false, false},
        {{{"show_net", false}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.dump());
        PlayFixture f;
        f.client.settings.settings_state = {{"display", c.display}};
        draw_game(f.client);
        EXPECT_EQ(count_black(f.s(), {740, 8, 152, 16}) > 0, c.first_line);
        EXPECT_EQ(count_black(f.s(), {740, 27, 152, 16}) > 0, c.second_line);
    }
}

// The score and level chips show the run's own in single play and the match's shared ones in
// a server-run match (its states carry them).
TEST(GameScreen, AServerRunMatchShowsTheMatchsScoreAndLevel) {
    for (const bool relayed : {false, true}) {
        PlayFixture f;
        // Both sources are filled in both passes with different numbers, so reading the wrong one
        // shows the wrong text.
        f.client.game.wave.score = 40;
        f.client.game.wave.level = 2;
        f.client.play_screen.backend_score = 730;
        f.client.play_screen.backend_level = 8;
        f.client.game.match.is_backend_match = relayed;
        draw_game(f.client);
        UiFonts& fonts = *f.client.fonts;
        const SDL_Rect chips{0, 0, 400, 50};
        EXPECT_TRUE(test::find_text(f.s(), fonts, relayed ? "Score 730" : "Score 40", 15, true,
                                    WHITE, chips))
            << relayed;
        EXPECT_TRUE(
            test::find_text(f.s(), fonts, relayed ? "Lvl 8" : "Lvl 2", 15, true, WHITE, chips))
            << relayed;
    }
}

// The readout, the name tag and the coin pill show what the online session holds: the ping
// loop's measurement, the login record's rank and the coin ledger's balance.
TEST(GameScreen, ReadoutsNameTagAndCoinsComeFromTheOnlineSession) {
    struct Case {
        int ping;
        Json record;
        std::int64_t coins;
        std::string ping_line, tag, rank;
    };
    // A ping of -1 stands for no measurement and shows as dashes. The rank is written in capitals
    // in the tag, while the colour lookup gets it as the record spells it, such as \"Owner\". An
    // empty record gives the plain PLAYER tag.
    const Case cases[] = {
        {-1, Json::object(), 0, "Ping: --", "[PLAYER] amy", ""},
        {42, {{"rank", "admin"}}, 1530, "Ping: 42ms", "[ADMIN] amy", "admin"},
        {7, {{"rank", "Owner"}}, 98765, "Ping: 7ms", "[OWNER] amy", "Owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        PlayFixture f;
        f.client.online.network_ping_ms = c.ping;
        f.client.online.current_player_data.set(c.record);
        f.client.online.coins.set_coins(c.coins);
        draw_game(f.client);
        UiFonts& fonts = *f.client.fonts;
        EXPECT_TRUE(
            test::find_text(f.s(), fonts, c.ping_line, 14, false, BLACK, {600, 20, 300, 30}));
        // A measured ping must replace the placeholder, not be drawn along with it.
        if (c.ping >= 0) {
            EXPECT_FALSE(
                test::find_text(f.s(), fonts, "Ping: --", 14, false, BLACK, {600, 20, 300, 30}));
        }
        const IntRect p = f.client.game.world.players.front();
        const SDL_Rect tag_area{p.centerx() - 120, p.y - 30, 240, 24};
        EXPECT_TRUE(
            test::find_text(f.s(), fonts, c.tag, 13, true, rank_tag_color(c.rank), tag_area));
        if (!c.rank.empty()) {
            EXPECT_FALSE(test::find_text(f.s(), fonts, "[PLAYER] amy", 13, true, rank_tag_color(""),
                                         tag_area));
        }
        EXPECT_TRUE(test::find_text(f.s(), fonts, std::to_string(c.coins), 16, true,
                                    Color(255, 230, 170), {600, 700 - 84, 300, 50}));
    }
}

TEST(GameScreen, WaveChipText) {
    PlayFixture f;
    f.client.game.wave.wave = 3;
    f.client.game.wave.enemies_per_wave = 7;
    f.client.game.world.bots = {Bot{IntRect{0, 0, 32, 32}, 1}, Bot{IntRect{0, 0, 32, 32}, 2}};
    // In single play the first number is the count of bots in the world, here 2, and the second is
    // enemies_per_wave.
    EXPECT_EQ(wave_chip_text(f.client), "Wave 3 \u2022 2/7");
    f.client.game.match.is_backend_match = true;
    f.client.play_screen.backend_wave = 4;
    f.client.play_screen.backend_enemies_alive = 3;
    f.client.play_screen.backend_enemies_target = 9;
    EXPECT_EQ(wave_chip_text(f.client), "Wave 4 \u2022 3/9");
    // Without a target there is no fraction to show, and the count falls back to the 2 bots in the
    // world instead of the 3 reported alive.
    f.client.play_screen.backend_enemies_target = 0;
    EXPECT_EQ(wave_chip_text(f.client), "Wave 4 \u2022 2");
}

TEST(RemoteInterpolation, NewestSampleAtOrBeforeTheRenderTime) {
    const std::vector<PositionSample> samples{{10.0, 0, 0}, {11.0, 100, 50}, {12.0, 200, 50}};
    struct Case {
        double time, x, y;
    };
    // Between two samples the position is linear in time: 11.25 is a quarter of the way from 100
    // to 200, so x is 125. After the last sample the position stays at the last one, before the
    // first at the first; nothing is extrapolated.
    for (const Case c : {Case{10.5, 50, 25}, Case{11.0, 100, 50}, Case{11.25, 125, 50},
                         Case{13.0, 200, 50}, Case{9.0, 0, 0}}) {
        SCOPED_TRACE(c.time);
        const auto p = interpolate_remote_position(samples, c.time);
        ASSERT_TRUE(p);
        EXPECT_DOUBLE_EQ(p->x, c.x);
        EXPECT_DOUBLE_EQ(p->y, c.y);
    }
    // Two samples at one time leave a span of zero to divide by; the later one must win.
    const auto same_time = interpolate_remote_position({{5, 1, 1}, {5, 9, 9}}, 5.0);
    ASSERT_TRUE(same_time);
    EXPECT_DOUBLE_EQ(same_time->x, 9) << "a following sample at the same time: fraction 1";
    EXPECT_FALSE(interpolate_remote_position({}, 5.0));
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

TEST(FpsMeter, CountsPassesOverTheLastSecond) {
    FpsMeter meter;
    EXPECT_EQ(meter.fps(), 0);
    // 61 passes spread over exactly 1000 ms. The tolerance of one allows for the whole-millisecond
    // steps and the edge of the window.
    for (int i = 0; i <= 60; ++i) {
        meter.frame(10000 + i * 1000 / 60);
    }
    EXPECT_NEAR(meter.fps(), 60, 1);
    meter.frame(20000);  // a long pause: the old passes fall out of the window
    EXPECT_EQ(meter.fps(), 0);
}

TEST(FpsMeter, TwoDrawingsInOnePassCountOnce) {
    test::PlayFixture f;
    for (int pass = 0; pass < 30; ++pass) {
        // The client's frame number tells passes apart: both draws share it, so the second adds
        // nothing. Passes 20 ms apart make 50 a second, although only 30 are made; counting every
        // drawing would give about twice that.
        f.client.frames = pass;
        draw_game(f.client);
        draw_game(f.client);
        f.clock.advance_ms(20);
    }
    EXPECT_NEAR(f.client.play_screen.fps.fps(), 50, 1);
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

TEST(GameScreen, RemotePlayersAreDrawnFromTheirHistory) {
    test::PlayFixture f;
    f.client.game.match.is_match_client = true;
    const double now = f.clock.epoch_seconds();
    // Render time is now - 0.05: half-way between the two samples, at x = 300.
    RemotePlayers& players = f.client.game.world.remote_players;
    RemotePlayer& bob = players.entry("bob");
    bob.samples = {{now - 0.15, 200, 400}, {now + 0.05, 400, 400}};
    bob.health = 50;
    bob.rank = "admin";
    // bob is not used after this call, so the test does not rely on the reference outliving a new
    // entry.
    players.entry("ghost");  // no samples: not drawn
    draw_game(f.client);
    // The bar is centred on x 300, the interpolated position. At either sample's own x, 200 or
    // 400, both probes would miss it.
    EXPECT_EQ(f.at(300 - 18 + 5, 393), Color(58, 204, 106));
    EXPECT_EQ(f.at(300 - 18 + 25, 393), Color(70, 18, 26));
}

// There is nothing to compare: the test passes by reaching its end. The first draw has a window
// but no players, the second has neither.
TEST(GameScreen, FrameWithoutPlayersOrWindowIsSafe) {
    test::PlayFixture f;
    f.client.game.world.players.clear();
    draw_game(f.client);
    f.client.display.screen = nullptr;
    draw_game(f.client);  // nothing to draw on: no crash, nothing done
    SUCCEED();
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

TEST(GameScreen, CommandLineStaysVisibleOverTheBottomBar) {
    test::PlayFixture f;
    f.client.input.typing_command = true;
    f.client.play_screen.command_text = "/help";
    draw_game(f.client);
    // The two probes lie near opposite corners of the grey strip, so it must span the width and
    // still be on top once the bottom bar has been drawn.
    EXPECT_EQ(f.at(12, 700 - 38), GRAY);
    EXPECT_EQ(f.at(880, 700 - 12), GRAY);
    EXPECT_TRUE(region_has(f.s(), {15, 700 - 35, 80, 24}, WHITE)) << "the typed text";
}

}  // namespace
}  // namespace kelvaro
