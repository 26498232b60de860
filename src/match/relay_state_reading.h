#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/field_geometry.h"
#include "match/wire_codec.h"
#include "platform/json_store.h"

namespace kelvaro {

// A "match_state" that the backend pushes during a match it runs itself, as a member's client
// reads it. Every value comes from the network: numbers are converted as the peer protocol
// converts them (`wire_int`), entries that cannot be converted are left out, each list is cut
// at STATE_LIST_LIMIT entries, and positions, sizes and bullet speeds are clamped to bounds
// within which no rectangle or movement arithmetic can overflow.

inline constexpr int RELAY_BULLET_WIDTH = 4;
inline constexpr int RELAY_BULLET_HEIGHT = 8;
inline constexpr int RELAY_POWER_UP_SIZE = 16;
inline constexpr int RELAY_ENEMY_SIZE = 32;  // an enemy without `w` / `h`
inline constexpr int RELAY_ENEMY_HP = 50;    // an enemy without `hp`

// Every player's `x`, `y` is the centre of its 32 x 32 square, as the match simulation keeps
// it: the backend writes the centre, and a client draws the other players around it and puts
// its own square at the same place.
inline constexpr int RELAY_PLAYER_SIZE = 32;
inline IntRect relay_player_square(int centre_x, int centre_y) {
    return IntRect{centre_x - RELAY_PLAYER_SIZE / 2, centre_y - RELAY_PLAYER_SIZE / 2,
                   RELAY_PLAYER_SIZE, RELAY_PLAYER_SIZE};
}

struct RelayPlayer {
    std::string username;
    // The entry's position, the window's default when missing (see `read_relay_state`).
    int x = 0;
    int y = 0;
    // None when missing or not a number: the own entry then keeps the local value.
    std::optional<int> health;
    std::optional<int> max_health;
    std::string color = "blue";
    std::string rank = "player";
};

struct RelayBullet {
    std::string id;  // text, a number's digits when the backend sent a number
    int x = 0;       // top-left of the 4 x 8 bullet
    int y = 0;
    double vx = 0.0;
    double vy = 0.0;
    std::optional<std::string> owner;
};

struct RelayState {
    // None when missing, zero or not a number (the last wave stays).
    std::optional<int> wave;
    // 0 when missing, none when not a number (the last count stays).
    std::optional<int> enemies_alive;
    std::optional<int> enemies_target;
    // The match's shared score and level; none when missing or not a number (the last stays).
    std::optional<int> score;
    std::optional<int> level;
    std::vector<RelayPlayer> players;  // only entries with a `username`
    std::vector<RelayBullet> bullets;
    std::vector<StateEnemy> bots;         // `id` as text; 32 x 32 and 50 hp by default
    std::vector<StatePowerUp> power_ups;  // 16 x 16 at the entry's top-left
};

// Where a player without a position stands: the middle of the window's width, one square
// above the bottom bar (the values the entry's `x`, `y` take when missing).
struct RelayPositionDefaults {
    int x = 0;
    int y = 0;
};
RelayPositionDefaults relay_position_defaults(int width, int height);

RelayState read_relay_state(const Json& data, const RelayPositionDefaults& defaults);

}  // namespace kelvaro
