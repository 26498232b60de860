// A scripted scene drawn by the real play screen: the local player, a few enemies and a
// boss, bullets, blood, power-ups, chat lines (one typed), toasts and a banner.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/app_shell.h"
#include "core/client.h"
#include "screens/game_over_screen.h"
#include "screens/game_screen.h"
#include "screens/screens_wiring.h"
#include "ui/gameplay_visuals.h"

namespace {

using namespace kelvaro;

// Refills the session in place, because one client is reused for every picture. The width and
// height must already be set, since the start square and the boss position are computed from them.
void build_scene(Client& c, const std::string& map, bool typing) {
    GameSession& g = c.game;
    g.current_map = map;
    g.game_state = GameState::PLAYING;
    const SceneryRect start = player_start_square(g.width, g.height, BOTTOM_BAR_HEIGHT);
    g.world.players = {IntRect{start.x, start.y, 32, 32}};
    g.world.bots.clear();
    // Six enemies stand 110 px apart from x = 120 to 670, alternating between y = 420 and 480.
    // Their ids run from 1 to 6, and the health maps below are keyed by these ids.
    for (int i = 0; i < 6; ++i) {
        g.world.bots.push_back(Bot{IntRect{120 + 110 * i, 420 + (i % 2) * 60, 32, 32}, i + 1});
    }
    // The boss is twice the size of the others, and its id 99 stays clear of theirs. It is placed
    // from the right edge, at x = 700 in a 900 px window.
    g.world.bots.push_back(Bot{IntRect{g.width - 200, 250, 64, 64}, 99});
    g.wave.boss_health[99] = 320;
    // Id 2 is the second enemy of the loop, at x = 230, y = 480.
    g.wave.bot_health[2] = 7;
    g.world.bullets.clear();
    // A level trail to the right of the player, from 40 to 250 px past its left edge.
    for (int i = 0; i < 8; ++i) {
        Bullet bullet;
        bullet.rect = IntRect{start.x + 40 + 30 * i, start.y + 10, 6, 6};
        g.world.bullets.push_back(bullet);
    }
    // Twenty particles spread 3 px apart from x = 200 to 257, cycling through five heights from
    // 460 to 476, so they form a small patch among the enemies.
    for (int i = 0; i < 20; ++i) {
        g.wave.blood_particles.push_back(
            BloodParticle{200.0 + i * 3, 460.0 + (i % 5) * 4, 0.5, -0.3, 20});
    }
    g.world.power_ups = {PowerUp{"health", IntRect{300, 300, 16, 16}, 0},
                         PowerUp{"shield", IntRect{620, 380, 16, 16}, 0}};
    g.wave.score = 12450;
    g.wave.level = 7;
    // Kept equal to the number in the banner text below.
    g.wave.wave = 10;
    g.wave.update_timer = 183.4;
    g.wave.player_health = 64;
    g.weapons.owned_weapons = {"Pistol", "Rifle", "Laser"};
    g.weapons.current_weapon = "Rifle";
    g.weapons.ammo_in_mag = {{"Pistol", 1}, {"Rifle", 14}};
    g.weapons.ammo_reserve = {{"Pistol", 36}, {"Rifle", 120}};
    g.banner.show("BOSS WAVE 10!", 120);
    c.backend.nickname.set("amy");
    c.online.current_player_data.set(Json{{"rank", "admin"}});
    c.online.network_ping_ms = 42;
    c.online.coins.set_coins(1530);
    c.startup.progress.equipped_hat = "hat_crown";
    // Chat times are set back from the client's clock, oldest first. With the clock at 100000 they
    // become 91000, 96000 and 99000, so the lines have different ages in one still picture.
    const auto now = static_cast<std::int64_t>(c.clock.ticks_ms());
    c.play_screen.chat_messages.clear();
    c.play_screen.chat_messages.push({"zed", "anyone up for a match?", "owner", now - 9000});
    c.play_screen.chat_messages.push({"amy", "after this wave", "admin", now - 4000});
    c.play_screen.chat_messages.push(
        {"bob", "a very long line that will certainly not fit into the chat box at all", "",
         now - 1000});
    g.notifications.add("Quest complete: Slayer", Rgb{255, 215, 0}, c.clock.epoch_seconds());
    g.notifications.add("+25 coins", Rgb{120, 255, 120}, c.clock.epoch_seconds());
    // The flag and the text are set together, so a scene without typing also clears what an
    // earlier one left behind.
    c.input.typing_chat = typing;
    c.play_screen.chat_input = typing ? "gg everyone" : "";
}

bool save(SDL_Surface* s, const std::filesystem::path& path) {
    if (IMG_SavePNG(s, path.string().c_str()) != 0) {
        std::cerr << "cannot write " << path << ": " << IMG_GetError() << "\n";
        return false;
    }
    std::cout << path.string() << "\n";
    return true;
}

// Only queues the event; it takes effect when a later frame reads the queue. SDL's own keyboard
// state array is not changed by pushed events, so code that polls it would not see these keys.
void push_key(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// SDL_Event is a union, so only the member that matches the type is filled: `motion` for movement,
// `button` for a press or release.
void push_mouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

// The real window and main loop: a run on each map, held keys and fire for a few seconds,
// then the game-over screen. Run it under Xvfb (or the dummy driver).
int live(const std::filesystem::path& out, const std::vector<std::string>& maps) {
    // Declared before the client, so it is destroyed after it.
    SystemClock clock;
    Client client(clock, make_seeded_random_engine());
    install_play_screens(client);
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "play_preview";
    std::filesystem::create_directories(work);
    // A failed start ends the run here, before any input is queued or picture written.
    if (!start_client(client, StartupOptions{work, {}, false})) {
        std::cerr << "no window\n";
        return 1;
    }
    client.backend.backend_available = true;
    client.backend.nickname.set("amy");
    bool ok = true;
    for (const std::string& map : maps) {
        begin_single_player_run(client, map);
        // The pointer is moved first and then pressed at the same spot. The button and both keys
        // stay down through the loop below, as no release is queued until it ends.
        push_mouse(SDL_MOUSEMOTION, client.game.width - 100, 200);
        push_mouse(SDL_MOUSEBUTTONDOWN, client.game.width - 100, 200);
        push_key(SDL_KEYDOWN, SDLK_d);
        push_key(SDL_KEYDOWN, SDLK_w);
        // At most 150 frames per map; a quit request ends the run early, but the releases and the
        // picture still follow.
        for (int frame = 0; frame < 150 && !client.quit_requested; ++frame) {
            run_frame(client);
        }
        push_key(SDL_KEYUP, SDLK_d);
        push_key(SDL_KEYUP, SDLK_w);
        push_mouse(SDL_MOUSEBUTTONUP, client.game.width - 100, 200);
        // One more frame lets the queued releases be handled before the picture and before the
        // next map begins.
        run_frame(client);
        // `save` stands left of `&&`, so it runs even when an earlier picture failed. With the
        // operands swapped, the first failure would skip all later files.
        ok = save(client.display.screen, out / ("live_" + map + ".png")) && ok;
    }
    client.game.game_state = GameState::GAME_OVER;
    for (int frame = 0; frame < 5; ++frame) {
        run_frame(client);
    }
    ok = save(client.display.screen, out / "live_game_over.png") && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--live") {
        // Maps begin at index 3, after the program name, the flag and the output directory.
        std::vector<std::string> maps(argv + 3, argv + argc);
        if (maps.empty()) {
            maps = {"grass", "snow", "cyber", "pvp"};
        }
        std::filesystem::create_directories(argv[2]);
        return live(argv[2], maps);
    }
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    int width = 900;
    int height = 700;
    int first_map = 2;
    // The size counts only if both arguments parse as positive numbers. `out 1280 720 snow` sets
    // the size and takes maps from index 4, while `out snow lava` parses as 0, keeps 900x700 and
    // takes maps from index 2.
    if (argc > 3 && std::atoi(argv[2]) > 0 && std::atoi(argv[3]) > 0) {
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
        first_map = 4;
    }
    std::vector<std::string> maps;
    for (int i = first_map; i < argc; ++i) {
        maps.emplace_back(argv[i]);
    }
    if (maps.empty()) {
        maps = {"grass", "snow", "cyber", "pvp", "desert", "lava", "swamp", "space"};
    }
    std::filesystem::create_directories(out);

    ManualClock clock(100000);
    // This path does not go through `start_client`, so fonts, sprites, surface and size are set by
    // hand. The fixed clock and seed keep the scene independent of the time of the run.
    Client client(clock, RandomEngine(7));
    client.fonts = std::make_unique<UiFonts>();
    client.sprites = create_sprite_assets("blue");
    gfx::SurfacePtr window = gfx::make_opaque_surface(width, height);
    client.display.screen = window.get();
    client.game.width = width;
    client.game.height = height;
    install_play_screens(client);

    bool ok = true;
    for (const std::string& map : maps) {
        build_scene(client, map, false);
        draw_game(client);
        ok = save(window.get(), out / ("play_" + map + ".png")) && ok;
    }
    // `front()` has an element here, because an empty list was replaced by the defaults above.
    build_scene(client, maps.front(), true);
    draw_game(client);
    ok = save(window.get(), out / ("play_" + maps.front() + "_typing.png")) && ok;
    // Called directly, without changing the game state, on the client that the typing scene has
    // just filled.
    draw_game_over(client);
    ok = save(window.get(), out / "game_over.png") && ok;
    // The surface is destroyed before the client, so the borrowed pointer is dropped first.
    client.display.screen = nullptr;
    return ok ? 0 : 1;
}
