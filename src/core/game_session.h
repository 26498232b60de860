#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/announcement_banner.h"
#include "core/game_types.h"
#include "core/gameplay_helpers.h"
#include "core/map_event_helpers.h"
#include "core/notification_helpers.h"
#include "core/projectile_helpers.h"
#include "core/remote_players.h"
#include "core/screen_state.h"
#include "core/weapons.h"
#include "match/match_state.h"
#include "match/server_field.h"
#include "platform/mutex.h"

namespace kelvaro {

// An enemy. In single play only the rectangle matters; matches give each bot an id from
// their own records. A 64-pixel-wide bot is a boss everywhere.
struct Bot {
    IntRect rect;
    std::int64_t id = 0;
    bool is_boss() const { return rect.w == 64; }
};

struct BloodParticle {
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    int life = 0;  // steps left
};

// The lists a match thread may rewrite while the main thread moves them. Whoever touches
// them outside the main thread holds `MatchWorld::mutex`; the main loop holds it for the
// simulation step and the drawing of the play screen.
struct MatchWorld {
    Mutex mutex;
    std::vector<IntRect> players GUARDED_BY(mutex);  // players[0] is the local player
    std::vector<Bullet> bullets GUARDED_BY(mutex);
    std::vector<Bot> bots GUARDED_BY(mutex);
    std::vector<PowerUp> power_ups GUARDED_BY(mutex);
    // The players of a match, emptied at each run start. The host copies its match's players
    // (itself too) after every tick, draws the others from that copy and keeps them in
    // `remote_players` too; a client keeps every player of the last state (itself too) in
    // `remote_players`, with the samples it draws the others from.
    MatchRoster network_players GUARDED_BY(mutex);
    RemotePlayers remote_players GUARDED_BY(mutex);
};

// The match flags, written by the match and push threads.
struct MatchFlags {
    std::atomic<bool> is_match_host{false};
    std::atomic<bool> is_match_client{false};
    std::atomic<bool> is_backend_match{false};
    std::atomic<bool> match_connecting{false};
    std::atomic<bool> match_connect_failed{false};
    std::atomic<bool> has_match_start_info{false};
    std::atomic<int> player_invulnerable_frames{0};
};

// Counters of the running wave session.
struct WaveState {
    std::int64_t score = 0;
    int level = 1;
    int wave = 1;
    int enemies_per_wave = 5;
    int enemies_spawned_this_wave = 0;
    double update_timer = 0.0;  // seconds of play
    std::int64_t summer_coins = 0;

    int player_health = 100;
    int max_player_health = 100;
    int player_invulnerable_timer = 0;
    bool player_damaged_this_frame = false;

    std::map<std::int64_t, int> bot_health;
    std::map<std::int64_t, int> boss_health;
    int bot_speed = 3;
    int bot_spawn_interval = 1600;     // ms
    std::int64_t bot_spawn_timer = 0;  // ms tick
    std::int64_t next_bot_id = 1;

    std::vector<BloodParticle> blood_particles;
    std::optional<std::string> current_session_id;
};

// Everything a run reads and writes: the screen, the window size, the world lists, the
// counters, weapons, power-ups, map events, and the shell's banner and toast queue.
struct GameSession {
    ScreenState game_state{GameState::LOGIN};
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    std::string current_map = "grass";
    std::string current_color = "blue";
    int player_speed = 5;

    MatchWorld world;
    MatchFlags match;
    WaveState wave;
    WeaponState weapons;
    PowerUpState power_up_timers;
    MapEventState map_events;
    AnnouncementBanner banner;
    NotificationQueue notifications;
};

// Where the local square moves and the pointer aims: the window, or in a server-run match the
// server's field (the same pixels on every member's screen).
struct PlayField {
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
};
inline PlayField play_field(const GameSession& game) {
    if (game.match.is_backend_match) {
        return {SERVER_MATCH_WIDTH, SERVER_MATCH_HEIGHT};
    }
    return {game.width, game.height};
}

}  // namespace kelvaro
