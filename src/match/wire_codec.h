#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/field_geometry.h"
#include "match/json_writer.h"
#include "match/match_state.h"
#include "platform/json_store.h"

namespace kelvaro {

// The messages of the peer wire protocol: one JSON object per line, each with a `type`.
// Encoders return the whole line, line feed included. Nothing here touches a socket.

// A line as a message: an object of at most a few levels of nesting, else none (the line is
// skipped).
std::optional<Json> parse_wire_line(std::string_view line);

// The message's `type`, or empty text when it has none.
std::string wire_type(const Json& message);

// --- client -> host ---

struct JoinMessage {
    std::optional<std::string> username;  // none: the host names the player
    std::string token;
    std::optional<std::string> color;
    std::optional<std::string> rank;
    std::optional<std::string> weapon;
};

struct InputMessage {
    std::string username;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool shoot = false;
    int mx = 0;
    int my = 0;
    std::string weapon = "Pistol";
};

enum class InputReading {
    Read,
    NoName,    // ignored: no `username`
    Malformed  // a value that cannot be converted: the sender is dropped
};

struct InputDecode {
    InputReading reading = InputReading::NoName;
    InputMessage input;
};

// Names, colours, ranks and weapon names longer than this are not taken from a peer.
inline constexpr std::size_t PEER_NAME_LIMIT = 64;

JoinMessage decode_join(const Json& message);
// The aim point defaults to (`default_mx`, `default_my`) when the message has none.
InputDecode decode_input(const Json& message, int default_mx, int default_my);

std::string encode_join(const std::string& username, const std::string& token,
                        const std::string& color, const std::string& rank,
                        const std::string& weapon);
std::string encode_input(const InputMessage& input, double ts);

// --- host -> client ---

// "state" after a tick: every player, bullet, enemy, power-up and this tick's toasts.
std::string encode_state(const MatchState& state);
// The world's lists as "state" carries them: `"players":[...],"bullets":[...],"bots":[...],
// "powerups":[...],"notifications":[...]` (players by their centre), for other messages that
// carry the same world.
void write_world_lists(JsonWriter& w, const MatchState& state);
// "match_end" once every player is dead (`reason` "all_dead"), or when the host leaves.
std::string encode_match_end(const std::string& reason, int wave);

struct StatePlayer {
    std::string username;
    std::optional<int> x;  // centre
    std::optional<int> y;
    int health = 100;
    int max_health = 100;
    std::string color = "blue";
    std::string rank = "player";
};

struct StateBullet {
    std::string id;
    int x = 0;  // top-left
    int y = 0;
    int vx = 0;
    int vy = 0;
    std::string owner;
};

struct StateEnemy {
    std::string id;
    IntRect rect;
    int hp = 0;
};

struct StatePowerUp {
    std::string id;
    std::string type;
    int x = 0;
    int y = 0;
};

struct StateNotice {
    std::string text;
    Rgb color;
};

// A "state" as a client reads it. Entries that cannot be read are left out; each list is cut
// at STATE_LIST_LIMIT entries.
struct StateMessage {
    std::optional<int> wave;
    std::optional<int> total_enemies;
    std::optional<int> score;
    std::optional<int> level;
    std::vector<StatePlayer> players;
    std::vector<StateBullet> bullets;
    std::vector<StateEnemy> bots;
    std::vector<StatePowerUp> power_ups;
    std::vector<StateNotice> notifications;
};

inline constexpr std::size_t STATE_LIST_LIMIT = 4096;

StateMessage decode_state(const Json& message);

}  // namespace kelvaro
