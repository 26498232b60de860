#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "match/field_geometry.h"
#include "match/host_bullets.h"
#include "match/match_player.h"
#include "match/match_rules.h"

namespace kelvaro {

struct MatchEnemy {
    std::string id;  // "z{spawn epoch ms}"
    double x = 0.0;  // top-left
    double y = 0.0;
    int w = MATCH_ENEMY_SIZE;
    int h = MATCH_ENEMY_SIZE;
    int hp = 0;

    IntRect rect() const;
};

struct MatchPowerUp {
    std::string id;  // "p{spawn epoch ms}"
    std::string type;
    int x = 0;  // top-left of the 16 x 16 item
    int y = 0;
};

// One toast of the match, sent to every client with the next state.
struct MatchNotice {
    std::string text;
    double time = 0.0;  // seconds since the epoch
    Rgb color;
};

// The players of a match in the order they were first seen; a name is there at most once.
class MatchRoster {
  public:
    MatchPlayer* find(const std::string& name);
    const MatchPlayer* find(const std::string& name) const;
    // Replaces the entry of `name` in its place, or adds it at the end.
    MatchPlayer& put(const std::string& name, MatchPlayer player);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

  private:
    std::vector<std::pair<std::string, MatchPlayer>> entries_;
};

// Everything a match host keeps between ticks: its players and the loop's own lists and
// counters.
struct MatchState {
    MatchRoster players;
    std::vector<HostBullet> bullets;
    std::vector<MatchEnemy> enemies;
    std::vector<MatchPowerUp> power_ups;
    std::vector<MatchNotice> notifications;  // emptied after every state sent

    std::int64_t tick = 0;  // `match_tick`
    int wave = 1;
    int enemies_per_wave = MATCH_FIRST_WAVE_ENEMIES;
    int enemies_spawned = 0;
    bool wave_complete = false;
    double wave_transition_time = 0.0;
    double spawn_interval = MATCH_FIRST_SPAWN_INTERVAL;
    double last_enemy_spawn = 0.0;
    double last_power_up_spawn = 0.0;
    std::int64_t score = 0;
    int level = 1;
    bool ended = false;

    void notify(std::string text, Rgb color, double now);
};

// A match that starts at `now` (seconds since the epoch): wave 1, nothing spawned yet.
MatchState new_match_state(double now);

// Where every new player stands: the middle of the window across, the middle of the play
// field down.
std::pair<double, double> match_start_position(int width, int height);

}  // namespace kelvaro
