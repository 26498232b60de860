/*
 * Draws the play screen: the field with its players, enemies and chests, then the score chips,
 * health, chat, notifications and bottom bar over it. `draw_game` runs a frame in a fixed order:
 * `advance_play_screen` moves the per-frame state, `compose_game_frame` paints from it, and the
 * result is presented. The advance comes first because it records a health for each enemy, which
 * the painting then only looks up. The field goes straight onto the window when the view is one to
 * one, and otherwise through an off-screen surface that is stretched into place. Functions that
 * read the world's lists need its mutex held throughout, and scaled pictures and the off-screen
 * surface are kept in `client.play_screen` between frames.
 */
#include "screens/game_screen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backend/availability.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "core/field_view.h"
#include "gfx/compositing.h"
#include "gfx/transform.h"
#include "platform/text.h"
#include "screens/bottom_bar.h"
#include "screens/chat_box.h"
#include "services/wave_rules.h"
#include "ui/gameplay_visuals.h"
#include "ui/hud_widgets.h"
#include "ui/theme_helpers.h"

namespace kelvaro {

namespace {

constexpr double INTERPOLATION_DELAY = 0.05;

// A figure scaled without smoothing, made once per (source, size).
SDL_Surface* scaled(PlayScreenState& state, const gfx::SurfacePtr& source, int size) {
    if (!source) {
        return nullptr;
    }
    // The key is the source's address, so the entry also holds a copy of the source pointer. That
    // keeps the surface alive, and its address cannot be taken over by another picture while the
    // entry exists.
    auto key = std::make_pair(static_cast<const SDL_Surface*>(source.get()), size);
    auto it = state.scaled_sprites.find(key);
    if (it == state.scaled_sprites.end()) {
        it = state.scaled_sprites
                 .emplace(key, std::make_pair(source, gfx::scale_nearest(source.get(), size, size)))
                 .first;
    }
    // The cache owns the returned surface, so callers must not free it.
    return it->second.second.get();
}

// Returns the 32 by 32 picture of a hat, made on first use and owned by the cache. A hat without a
// sprite is stored as null, so the lookup is not repeated each frame, and callers must check the
// result.
SDL_Surface* hat_image(Client& client, const std::string& hat) {
    auto& hats = client.play_screen.scaled_hats;
    auto it = hats.find(hat);
    if (it == hats.end()) {
        gfx::SurfacePtr small = create_hat_sprite(client.sprites, hat);
        it = hats.emplace(hat, small ? gfx::scale_nearest(small.get(), 32, 32) : nullptr).first;
    }
    return it->second.get();
}

// Here `x` and `y` are the middle of the figure, hence the 16 px offsets for a 32 px sprite,
// whereas the local player is placed by its rect's corner. `health` counts from 0 to 100 and is
// turned into a fraction for the bar.
void draw_other_player(Client& client, SDL_Surface* s, const std::string& name, double x, double y,
                       const std::string& colour, const std::string& rank, double health) {
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    gfx::SurfacePtr sprite = get_scaled_player_sprite(client.sprites, player_color(colour), 32);
    gfx::blit(s, sprite.get(), cx - 16, cy - 16);
    draw_nameplate(*client.fonts, s, "[" + ascii_uppercase(rank) + "] " + name, cx, cy - 30,
                   rank_tag_color(rank));
    draw_mini_health_bar(s, cx, cy - 10, health / 100.0);
}

void draw_local_player(Client& client, SDL_Surface* s, const IntRect& p, bool peer_match) {
    // A peer match keeps its own invulnerability counter, read atomically; otherwise the wave's
    // timer applies.
    const int counter = peer_match ? client.game.match.player_invulnerable_frames.load()
                                   : client.game.wave.player_invulnerable_timer;
    // Makes the figure blink while the counter runs: in each ten counts, those ending in 0 to 4
    // are hidden and 5 to 9 shown. At 17 the player is visible, at 13 hidden, and at 0 the first
    // test keeps it visible.
    const bool hidden = counter > 0 && counter % 10 < 5;
    if (!hidden) {
        gfx::SurfacePtr sprite =
            get_scaled_player_sprite(client.sprites, player_color(client.game.current_color), 32);
        gfx::blit(s, sprite.get(), p.x, p.y);
        const auto& hat = client.hats.equipped_hat;
        // Hats are left out of peer matches. The optional is tested before its text, since reading
        // an empty one is undefined.
        if (hat && !hat->empty() && !peer_match) {
            if (SDL_Surface* image = hat_image(client, *hat)) {
                gfx::blit(s, image, p.x, p.y - 6);
            }
        }
    }
    // The nameplate is outside the blink test, so it stays steady while the figure flickers. An
    // account without a rank is tagged PLAYER.
    const std::string rank = client.online.account_rank();
    const std::string tag = "[" + (rank.empty() ? std::string("PLAYER") : ascii_uppercase(rank)) +
                            "] " + client.backend.nickname.get();
    draw_nameplate(*client.fonts, s, tag, p.centerx(), p.y - 28, rank_tag_color(rank));
}

void draw_other_players(Client& client, const MatchWorld& world, SDL_Surface* s)
    REQUIRES(world.mutex) {
    const std::string own = client.backend.nickname.get();
    // The host draws the positions it holds in `network_players` as they are, skipping its own
    // entry. Without the host flag, players come from `remote_players` and are smoothed between
    // their samples.
    if (client.game.match.is_match_host) {
        for (const auto& [name, player] : world.network_players) {
            if (name == own) {
                continue;
            }
            draw_other_player(client, s, name, player.x, player.y, player.color.value_or("blue"),
                              player.rank.value_or("player"), player.health);
        }
        return;
    }
    // This time is compared directly with the sample times, so both must be in epoch seconds from
    // comparable clocks.
    const double render_time = client.clock.epoch_seconds() - INTERPOLATION_DELAY;
    for (const auto& [name, player] : world.remote_players) {
        const auto position = interpolate_remote_position(player.samples, render_time);
        // A player without samples has no known position yet and is not drawn.
        if (!position) {
            continue;
        }
        draw_other_player(client, s, name, position->x, position->y, player.color, player.rank,
                          player.health);
    }
}

// The health an enemy is drawn with: `advance_play_screen` has recorded one for each of them.
int recorded_health(const WaveState& wave, const Bot& bot) {
    // Bosses and ordinary enemies have separate tables, so the same id could appear in both
    // without a clash. Using `find` instead of `operator[]` keeps drawing from adding entries.
    const auto& table = bot.is_boss() ? wave.boss_health : wave.bot_health;
    const auto it = table.find(bot.id);
    if (it != table.end()) {
        return it->second;
    }
    return bot.is_boss() ? BOSS_HEALTH : BOT_HEALTH;
}

// Draws each enemy with a health bar above it. The map selects one sprite for all of them, and a
// boss uses it at 64 px instead of 32. A missing sprite leaves out the figure but not its bar.
void draw_enemies(Client& client, SDL_Surface* s) REQUIRES(client.game.world.mutex) {
    const gfx::SurfacePtr& sprite =
        enemy_sprite_for_map(client.sprites.enemies, client.game.current_map);
    for (const Bot& bot : client.game.world.bots) {
        const bool boss = bot.is_boss();
        if (SDL_Surface* image = scaled(client.play_screen, sprite, boss ? 64 : 32)) {
            if (boss) {
                gfx::blit(s, image, bot.rect.x, bot.rect.y);
            } else {
                gfx::blit(s, image, bot.rect.x - 8, bot.rect.y - 8);
            }
        }
        const int maximum = boss ? BOSS_HEALTH : BOT_HEALTH;
        // Health below zero counts as empty, and the clamp below stops a value over the maximum
        // from overrunning the bar. A boss at 250 of 500 gives 0.5, so 35 of the 70 px are green.
        const int health = std::max(0, recorded_health(client.game.wave, bot));
        const double fraction = std::clamp(static_cast<double>(health) / maximum, 0.0, 1.0);
        const int bar_w = boss ? 70 : 40;
        const SDL_Rect bar{bot.rect.centerx() - bar_w / 2, bot.rect.y - (boss ? 18 : 14), bar_w, 7};
        gfx::draw_rect(s, bar, Color(120, 0, 0), 0, 4);
        const int filled = static_cast<int>(bar_w * fraction);
        // The width is rounded down, so a nearly dead enemy can have no green left: a boss at 1 of
        // 500 gives 0.14 px, which becomes 0.
        if (filled > 0) {
            gfx::draw_rect(s, {bar.x, bar.y, filled, bar.h}, Color(0, 180, 0), 0, 4);
        }
        gfx::draw_rect(s, bar, BLACK, 1, 4);
    }
}

void draw_boss_list(Client& client, SDL_Surface* s) REQUIRES(client.game.world.mutex) {
    const auto& boss_health = client.game.wave.boss_health;
    for (std::size_t i = 0; i < client.game.world.bots.size(); ++i) {
        if (!client.game.world.bots[i].is_boss()) {
            continue;
        }
        auto it = boss_health.find(client.game.world.bots[i].id);
        // A boss without a recorded health gets no bar here. `advance_play_screen` records one
        // beforehand, so in a normal frame each boss is found.
        if (it == boss_health.end()) {
            continue;
        }
        const int health = it->second;
        const SDL_Rect bar{10, 171 + 20 * static_cast<int>(i), 200, 15};
        gfx::draw_rect(s, bar, RED);
        // Multiplying before dividing keeps the integer arithmetic from dropping to 0: 250 of 500
        // gives 50000 / 500 = 100 px. The clamp covers values outside the range.
        const int filled = std::clamp(200 * health / BOSS_HEALTH, 0, 200);
        if (filled > 0) {
            gfx::draw_rect(s, {bar.x, bar.y, filled, bar.h}, GREEN);
        }
        gfx::draw_rect(s, bar, BLACK, 2);
        UiFonts& fonts = *client.fonts;
        gfx::blit(s, fonts.render_text("Boss " + std::to_string(i + 1), 14, WHITE).get(), 15,
                  bar.y - 20);
        gfx::blit(
            s,
            fonts
                .render_text(std::to_string(health) + "/" + std::to_string(BOSS_HEALTH) + " HP", 14,
                             WHITE)
                .get(),
            15, bar.y + 2);
    }
}

// Reads a display setting that counts as on unless it is stored as the boolean false. Missing
// settings, a missing section or a value of another type all give true.
bool display_flag(const Client& client, const char* key) {
    const Json& state = client.settings.settings_state;
    if (!state.is_object()) {
        return true;
    }
    auto display = state.find("display");
    if (display == state.end() || !display->is_object()) {
        return true;
    }
    auto it = display->find(key);
    // The order of the tests matters: the value is read as a boolean only once it is known to
    // exist and to be one.
    return it == display->end() || !it->is_boolean() || it->get<bool>();
}

void draw_readout(Client& client, SDL_Surface* s) {
    std::vector<std::string> lines;
    if (display_flag(client, "show_fps")) {
        lines.push_back(std::to_string(client.play_screen.fps.fps()) + " FPS");
    }
    if (display_flag(client, "show_net")) {
        lines.push_back(ping_label(client.online.ping()));
    }
    // Lines stack from the top and are aligned to the right edge by their measured width, so with
    // the frame rate switched off the ping moves up into its place.
    int y = 8;
    for (const std::string& line : lines) {
        gfx::SurfacePtr image = client.fonts->render_text(line, 14, BLACK);
        gfx::blit(s, image.get(), client.game.width - 8 - image->w, y);
        y += image->h + 2;
    }
}

}  // namespace

// Walks back from the newest sample to the first one not later than `render_time`, then blends
// linearly towards its successor. With x = 10 at time 1.0 and x = 30 at 1.2, time 1.05 gives a
// fraction of 0.25 and x = 15.
std::optional<RemotePosition> interpolate_remote_position(
    const std::vector<PositionSample>& samples, double render_time) {
    if (samples.empty()) {
        return std::nullopt;
    }
    // The index is unsigned, so it is tested before being decremented; the body sees size - 1 down
    // to 0 and no wrapped value.
    for (std::size_t k = samples.size(); k-- > 0;) {
        if (samples[k].time <= render_time) {
            // Past the newest sample the player stands still at it; movement is not extrapolated.
            if (k + 1 >= samples.size()) {
                return RemotePosition{samples[k].x, samples[k].y};
            }
            const PositionSample& a = samples[k];
            const PositionSample& b = samples[k + 1];
            // The later sample was already passed over as newer than `render_time`, so the
            // fraction stays between 0 and 1.
            const double f = b.time == a.time ? 1.0 : (render_time - a.time) / (b.time - a.time);
            return RemotePosition{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
        }
    }
    return RemotePosition{samples.front().x, samples.front().y};
}

int enemy_health(WaveState& wave, const Bot& bot) {
    auto& table = bot.is_boss() ? wave.boss_health : wave.bot_health;
    // `try_emplace` leaves an existing entry alone, so calling this each frame does not heal a
    // damaged enemy.
    auto [it, inserted] = table.try_emplace(bot.id, bot.is_boss() ? BOSS_HEALTH : BOT_HEALTH);
    return it->second;
}

std::string wave_chip_text(const Client& client) {
    const GameSession& game = client.game;
    const std::string dot = " \u2022 ";
    // In a server-run match the counts come from the match's own values, for example "Wave 3 •
    // 5/12" for 5 alive out of 12. While no target above 0 is known, the number of enemies in the
    // world is shown without a total.
    if (game.match.is_backend_match) {
        const PlayScreenState& ps = client.play_screen;
        const int target = ps.backend_enemies_target.load();
        if (target > 0) {
            return "Wave " + std::to_string(ps.backend_wave.load()) + dot +
                   std::to_string(ps.backend_enemies_alive.load()) + "/" + std::to_string(target);
        }
        return "Wave " + std::to_string(ps.backend_wave.load()) + dot +
               std::to_string(client.game.world.bots.size());
    }
    return "Wave " + std::to_string(game.wave.wave) + dot +
           std::to_string(client.game.world.bots.size()) + "/" +
           std::to_string(game.wave.enemies_per_wave);
}

void advance_play_screen(Client& client) REQUIRES(client.game.world.mutex) {
    GameSession& game = client.game;
    PlayScreenState& ps = client.play_screen;
    // Remembers which pass was last counted, so drawing twice in one pass does not inflate the
    // frame rate. The blood step below has no such check and runs on each call.
    if (ps.fps_counted_pass != client.frames) {
        ps.fps_counted_pass = client.frames;
        ps.fps.frame(static_cast<std::int64_t>(client.clock.ticks_ms()));
    }
    advance_blood_particles(game.wave);
    for (const Bot& bot : client.game.world.bots) {
        enemy_health(game.wave, bot);
    }
}

// The field and everything on it, in the field's pixels: the scenery, the squares, bullets,
// enemies, blood and chests.
void draw_field(Client& client, SDL_Surface* s, PlayField field) REQUIRES(client.game.world.mutex) {
    GameSession& game = client.game;
    PlayScreenState& ps = client.play_screen;
    // Selects the local player's blink counter and hides the hat; a server-run match does not set
    // it by itself.
    const bool peer_match = game.match.is_match_host || game.match.is_match_client;

    // The scenery goes first because everything after it is painted over it. Later items cover
    // earlier ones, so enemies hide bullets and chests lie on top of blood.
    draw_game_world(ps.background_cache, s, field.width, field.height, game.current_map,
                    BOTTOM_BAR_HEIGHT);

    // The first entry is taken as the local player, and the list may be empty.
    if (!client.game.world.players.empty()) {
        draw_local_player(client, s, client.game.world.players.front(), peer_match);
    }
    draw_other_players(client, client.game.world, s);

    for (const Bullet& bullet : client.game.world.bullets) {
        gfx::draw_rect(s, {bullet.rect.x, bullet.rect.y, bullet.rect.w, bullet.rect.h},
                       Color(255, 74, 74), 0, 2);
    }
    draw_enemies(client, s);
    for (const BloodParticle& particle : game.wave.blood_particles) {
        gfx::draw_circle(s, {static_cast<int>(particle.x), static_cast<int>(particle.y)}, 3,
                         Color(180, 0, 0));
    }
    for (const PowerUp& power_up : client.game.world.power_ups) {
        if (SDL_Surface* chest = power_up_chest(ps, power_up.type)) {
            gfx::blit(s, chest, power_up.rect.x, power_up.rect.y);
        }
    }
}

// A server-run match in a window of another size: the field drawn at its own size, its
// playing area fitted into the window's (see `field_view`), dark around it.
void draw_fitted_field(Client& client, SDL_Surface* s, const FieldView& view)
    REQUIRES(client.game.world.mutex) {
    const PlayField field = play_field(client.game);
    gfx::SurfacePtr& surface = client.play_screen.field_surface;
    // The surface is kept between frames and remade only when the field's size or the window's
    // pixel format changes. Matching formats matter because `SDL_SoftStretch` does not convert
    // between them.
    if (!surface || surface->w != field.width || surface->h != field.height ||
        surface->format->format != s->format->format) {
        surface = gfx::adopt_surface(SDL_CreateRGBSurfaceWithFormat(
            0, field.width, field.height, s->format->BitsPerPixel, s->format->format));
    }
    // Clears the whole window first, since the stretched field may not cover it and the margins
    // would keep the last frame. If the surface could not be created, this fill is all that is
    // drawn of the field.
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 14, 18, 26));
    if (!surface) {
        return;
    }
    draw_field(client, surface.get(), field);
    // Leaves out the rows reserved for the bottom bar, which is drawn later directly on the window
    // at its own size. A field 600 px high with an 80 px bar would be stretched from its top 520
    // rows.
    SDL_Rect area{0, 0, field.width, field.height - BOTTOM_BAR_HEIGHT};
    SDL_Rect shown{view.x, view.y, static_cast<int>(std::lround(area.w * view.scale)),
                   static_cast<int>(std::lround(area.h * view.scale))};
    // Without smoothing: the figures keep their pixels, and it costs half of a bilinear
    // stretch (bench: BM_ui_game_draw_server_field). The blit converts should formats differ.
    if (SDL_SoftStretch(surface.get(), &area, s, &shown) != 0) {
        SDL_BlitScaled(surface.get(), &area, s, &shown);
    }
}

void compose_game_frame(Client& client) REQUIRES(client.game.world.mutex) {
    SDL_Surface* s = client.display.screen;
    GameSession& game = client.game;
    PlayScreenState& ps = client.play_screen;
    UiFonts& fonts = *client.fonts;
    const auto tick = static_cast<std::int64_t>(client.clock.ticks_ms());

    const FieldView view = field_view(game);
    if (view.one_to_one()) {
        // The field must be painted before the chips, chat and bars below, which lie over it at
        // window scale in either case.
        draw_field(client, s, play_field(game));
    } else {
        draw_fitted_field(client, s, view);
    }

    // A server-run match's score and level are the match's, as its states give them.
    const bool relayed = game.match.is_backend_match;
    const std::int64_t score = relayed ? client.play_screen.backend_score.load() : game.wave.score;
    const int level = relayed ? client.play_screen.backend_level.load() : game.wave.level;
    draw_stat_chip(fonts, s, "Score " + std::to_string(score), 12, 12, Color(22, 30, 46));
    draw_stat_chip(fonts, s, "Lvl " + std::to_string(level), 130, 12, Color(42, 68, 104));
    // The cast drops the fraction, so 12.9 is shown as 12s.
    draw_stat_chip(fonts, s,
                   "Time " + std::to_string(static_cast<long long>(game.wave.update_timer)) + "s",
                   220, 12, Color(64, 86, 112));
    draw_stat_chip(fonts, s, wave_chip_text(client), 12, 50, Color(82, 70, 120));
    draw_health_hud(fonts, s, 12, 88, 230, game.wave.player_health, game.wave.max_player_health);
    draw_boss_list(client, s);

    const std::string announcement = game.banner.message();
    if (!announcement.empty()) {
        gfx::SurfacePtr image = fonts.render_text(announcement, 24, RED);
        gfx::blit(s, image.get(), game.width / 2 - image->w / 2, 20);
    }

    // Copies the messages once, so the whole box is drawn from a single list.
    const std::vector<ChatMessage> chat = ps.chat_messages.snapshot();
    const std::string own = client.backend.nickname.get();
    draw_chat_box(fonts, s, ChatBoxView{chat, tick, client.input.typing_chat, ps.chat_input, own},
                  ps._chat_scroll);

    const NotificationList toasts = game.notifications.prune(client.clock.epoch_seconds());
    int toast_y = 158;  // under the HEALTH panel (88 + 58, and its shadow)
    for (const NotificationEntry& toast : toasts) {
        gfx::blit(s,
                  fonts
                      .render_text(toast.text, 16,
                                   Color(toast.color.r, toast.color.g, toast.color.b), true)
                      .get(),
                  10, toast_y);
        // Each notification moves the next one down 20 px: the first is at 158, the third at 198.
        toast_y += 20;
    }

    draw_game_bottombar(client);
    // The command line sits inside the bottom bar's rows; drawn before the bar, as the
    // announcement and the chat are, it would vanish under the bar's near-opaque gradient,
    // so it comes right after the bar.
    if (client.input.typing_command) {
        gfx::draw_rect(s, {10, game.height - 40, game.width - 20, 30}, GRAY);
        gfx::blit(s, fonts.render_text(">" + ps.command_text, 24, WHITE).get(), 15,
                  game.height - 35);
    }
    // Comes last so that nothing else in the frame covers the frame rate and ping.
    draw_readout(client, s);
}

void draw_game(Client& client) REQUIRES(client.game.world.mutex) {
    // This test comes before the advance, so without a window or fonts the blood and the
    // frame-rate meter stand still too.
    if (client.display.screen == nullptr || !client.fonts) {
        return;
    }
    advance_play_screen(client);
    compose_game_frame(client);
    present_frame(client);
}

}  // namespace kelvaro
