/*
 * Times the drawing of a game frame, and of the map picture behind it, against a full-window copy.
 * Two scene types build a client around an off-screen window, fill its game state directly and
 * draw one frame, so caches are warm before a benchmark hands its own draw call to
 * run_against_copy. The last two benchmarks skip the client and call the map drawing directly,
 * once without a cache and once with a filled one.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "core/client.h"
#include "gfx_window_copy.h"
#include "screens/game_screen.h"
#include "screens/screens_wiring.h"
#include "ui/gameplay_visuals.h"

namespace {

using namespace kelvaro;

// A busy frame: 45 enemies and a boss, 150 bullets, 200 blood particles, 10 power-ups, 50
// chat messages while typing, 5 toasts, the banner and the full HUD.
struct HeavyScene {
    // Members are built in this order, and the client's initialiser takes the clock, so the clock
    // has to come first. Nothing in the scene moves the clock on.
    ManualClock clock{500000};
    Client client{clock, RandomEngine(3)};
    gfx::SurfacePtr window;

    HeavyScene(int w, int h) {
        client.fonts = std::make_unique<UiFonts>();
        client.sprites = create_sprite_assets("blue");
        window = bench::make_window(w, h);
        // The client gets only a raw pointer; the surface stays owned by `window`.
        client.display.screen = window.get();
        client.game.width = w;
        client.game.height = h;
        client.game.current_map = "grass";
        client.game.game_state = GameState::PLAYING;
        install_play_screens(client);
        client.backend.nickname.set("amy");
        client.online.current_player_data.set(Json{{"rank", "admin"}});
        client.online.network_ping_ms = 37;
        client.startup.progress.equipped_hat = "hat_crown";

        GameSession& g = client.game;
        const SceneryRect start = player_start_square(w, h, BOTTOM_BAR_HEIGHT);
        g.world.players = {IntRect{start.x, start.y, 32, 32}};
        // Height of the band the objects below wrap into. It is a divisor of `%`, so h must exceed
        // BOTTOM_BAR_HEIGHT + 200.
        const int field = h - BOTTOM_BAR_HEIGHT - 200;
        for (int i = 0; i < 45; ++i) {
            // The multipliers scatter the enemies without a random source, so each run draws the
            // same picture. At w = 900, i = 10 gives x = 970 % 860 = 110. The largest x is w - 41,
            // which keeps the 32 pixel square inside the window. Ids run from 1 to 45.
            g.world.bots.push_back(
                Bot{IntRect{(i * 97) % (w - 40), 120 + (i * 53) % field, 32, 32}, i + 1});
        }
        // Id 100 lies clear of the ids above and is the key its health is stored under on the next
        // line.
        g.world.bots.push_back(Bot{IntRect{w / 2 + 100, 200, 64, 64}, 100});
        g.wave.boss_health[100] = 420;
        for (int i = 0; i < 150; ++i) {
            Bullet b;
            b.rect = IntRect{(i * 31) % (w - 10), 100 + (i * 17) % field, 8, 8};
            g.world.bullets.push_back(b);
        }
        for (int i = 0; i < 200; ++i) {
            g.wave.blood_particles.push_back(
                BloodParticle{static_cast<double>((i * 13) % w),
                              static_cast<double>(150 + (i * 7) % field), 0.0, 0.0, 1 << 30});
        }
        for (int i = 0; i < 10; ++i) {
            g.world.power_ups.push_back(
                PowerUp{i % 2 == 0 ? "health" : "shield", IntRect{80 + 70 * i, 400, 16, 16}, 0});
        }
        const auto now = static_cast<std::int64_t>(clock.ticks_ms());
        // Seven sender names take turns and every fifth message carries the moderator rank. Times
        // run backwards from now in steps of 1000, so the first message pushed is the newest.
        for (int i = 0; i < 50; ++i) {
            client.play_screen.chat_messages.push(
                ChatMessage{"player" + std::to_string(i % 7), "message number " + std::to_string(i),
                            i % 5 == 0 ? "moderator" : "", now - 1000 * i});
        }
        client.input.typing_chat = true;
        client.play_screen.chat_input = "typing a reply";
        for (int i = 0; i < 5; ++i) {
            g.notifications.add("Toast " + std::to_string(i), Rgb{255, 215, 0},
                                clock.epoch_seconds());
        }
        g.banner.show("BOSS WAVE 10!", 1 << 30);
        g.weapons.owned_weapons = {"Pistol", "Rifle", "SMG", "Shotgun", "Laser"};
        g.weapons.current_weapon = "SMG";
        g.weapons.ammo_in_mag = {{"Pistol", 12}, {"Rifle", 3}, {"SMG", 22}, {"Shotgun", 0}};
        g.weapons.ammo_reserve = {{"Pistol", 36}, {"Rifle", 60}, {"SMG", 90}, {"Shotgun", 8}};
        g.wave.score = 1234567;
        g.wave.player_health = 73;
        client.online.coins.set_coins(98765);
        draw_game(client);  // warms the world cache, sprites and labels
    }
    // Members are destroyed in reverse order, so the window goes before the client; clearing the
    // pointer keeps the client from holding a freed surface meanwhile.
    ~HeavyScene() { client.display.screen = nullptr; }
};

void BM_ui_game_draw_game_heavy(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    // Built outside the lambda, so neither the setup nor the constructor's first draw is part of
    // the repeated work.
    HeavyScene scene(w, h);
    bench::run_against_copy(state, w, h, [&] { draw_game(scene.client); });
}
BENCHMARK(BM_ui_game_draw_game_heavy)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({900, 700})
    ->Unit(benchmark::kMicrosecond);

// The same frame in a server-run match: the server's 900x700 field drawn at its own size and
// stretched into the window (against the one-to-one frame above).
void BM_ui_game_draw_server_field(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    HeavyScene scene(w, h);
    // The constructor drew its warm-up frame with these flags still unset, so the server-match
    // path needs a warm-up draw of its own.
    scene.client.game.match.is_match_client = true;
    scene.client.game.match.is_backend_match = true;
    draw_game(scene.client);  // the field surface and its scenery
    bench::run_against_copy(state, w, h, [&] { draw_game(scene.client); });
}
// 900x700 equals the field's own size; the two larger windows add the stretching.
BENCHMARK(BM_ui_game_draw_server_field)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({1600, 1000})
    ->Args({900, 700})
    ->Unit(benchmark::kMicrosecond);

// A frame of a match with `others` other players, as a member sees them (`host` 0: drawn
// between the samples of the last second, 30 a second) or as the host does (`host` 1: drawn
// where its match has them). The rest of the frame is bare, so the difference between 0 and
// 8 others is what drawing them costs.
struct RemotePlayersScene {
    ManualClock clock{500000};
    Client client{clock, RandomEngine(3)};
    gfx::SurfacePtr window;

    RemotePlayersScene(int w, int h, bool host, int others) {
        client.fonts = std::make_unique<UiFonts>();
        client.sprites = create_sprite_assets("blue");
        window = bench::make_window(w, h);
        client.display.screen = window.get();
        client.game.width = w;
        client.game.height = h;
        client.game.current_map = "grass";
        client.game.game_state = GameState::PLAYING;
        install_play_screens(client);
        client.backend.nickname.set("amy");
        client.game.match.is_match_host = host;
        client.game.match.is_match_client = !host;

        MatchWorld& world = client.game.world;
        // Held until the constructor returns, so the warm-up draw runs under it too. The benchmark
        // then takes the mutex again for its own draws.
        std::lock_guard lock(world.mutex);
        const SceneryRect start = player_start_square(w, h, BOTTOM_BAR_HEIGHT);
        world.players = {IntRect{start.x, start.y, 32, 32}};
        const double now = clock.epoch_seconds();
        MatchPlayer own;
        // The match position is the centre of the 32 pixel square, whose rectangle is stored by
        // its corner: hence half the side.
        own.x = start.x + 16;
        own.y = start.y + 16;
        own.color = "blue";
        own.rank = "player";
        world.network_players.put("amy", own);
        world.remote_players.entry("amy");
        for (int i = 1; i <= others; ++i) {
            const std::string name = "player" + std::to_string(i);
            // Spread for a 900x700 window: player 8 stands at x = 820, y = 150 + 2 * 150 = 450.
            const int x = 60 + i * 95;
            const int y = 150 + (i % 3) * 150;
            const char* colour = i % 2 == 0 ? "red" : "green";
            const char* rank = i % 4 == 0 ? "admin" : "player";
            MatchPlayer player;
            player.x = x;
            player.y = y;
            player.health = 80;
            player.color = colour;
            player.rank = rank;
            world.network_players.put(name, player);
            // Both records are filled whatever `host` is, so the two views draw the same players.
            // The reference is used only until the next entry is requested.
            RemotePlayer& shown = world.remote_players.entry(name);
            shown.health = 80;
            shown.color = colour;
            shown.rank = rank;
            // Oldest sample first: k = 0 lies 29/30 s before now and k = 29 at now itself. Each
            // step moves one pixel right and one up, so the samples differ in position.
            for (int k = 0; k < 30; ++k) {
                shown.samples.push_back(PositionSample{now - 1.0 + (k + 1) / 30.0,
                                                       static_cast<double>(x + k),
                                                       static_cast<double>(y - k)});
            }
        }
        draw_game(client);  // warms the world cache, sprites and labels
    }
    ~RemotePlayersScene() { client.display.screen = nullptr; }
};

void BM_ui_game_draw_remote_players(benchmark::State& state) {
    const int w = 900;
    const int h = 700;
    RemotePlayersScene scene(w, h, state.range(0) != 0, static_cast<int>(state.range(1)));
    // Declared after the scene, so it is released before the scene that owns the mutex is
    // destroyed.
    std::lock_guard lock(scene.client.game.world.mutex);
    bench::run_against_copy(state, w, h, [&] { draw_game(scene.client); });
}
// Compare 0 with 8 others at the same `host` value.
BENCHMARK(BM_ui_game_draw_remote_players)
    ->ArgNames({"host", "others"})
    ->ArgsProduct({{0, 1}, {0, 8}})
    ->Unit(benchmark::kMicrosecond);

// A cache miss: the whole world rendered from scratch, one map of each ground style.
void BM_ui_game_map_world_render(benchmark::State& state) {
    static const char* const MAPS[] = {"grass", "desert", "snow",  "lava",
                                       "cave",  "cyber",  "space", "swamp"};
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    // The third argument indexes MAPS unchecked; a map added there also needs its index in both
    // lists of the registration below.
    const std::string map = MAPS[state.range(2)];
    state.SetLabel(map);
    bench::run_against_copy(state, w, h, [&] {
        // No BackgroundCache is involved, so each pass renders anew. DoNotOptimize keeps the
        // unused result from being optimised away.
        benchmark::DoNotOptimize(_render_game_world(WorldKey{w, h, map, BOTTOM_BAR_HEIGHT}));
    });
}
// Two products keep each width with its own height; a single one would also run 1920x700 and
// 900x1080.
BENCHMARK(BM_ui_game_map_world_render)
    ->ArgNames({"w", "h", "map"})
    ->ArgsProduct({{1920}, {1080}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->ArgsProduct({{900}, {700}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Unit(benchmark::kMillisecond);

// A cache hit, as every frame pays it: one full-window copy of the picture.
void BM_ui_game_map_world_hit(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    BackgroundCache cache;
    gfx::SurfacePtr window = bench::make_window(w, h);
    // Fills the cache before the measurement. The lambda repeats exactly these arguments, since
    // another size or map would bring rendering into the timing.
    draw_game_world(cache, window.get(), w, h, "grass", BOTTOM_BAR_HEIGHT);
    bench::run_against_copy(state, w, h, [&] {
        draw_game_world(cache, window.get(), w, h, "grass", BOTTOM_BAR_HEIGHT);
    });
}
BENCHMARK(BM_ui_game_map_world_hit)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({900, 700})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
