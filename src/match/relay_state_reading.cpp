/*
 * Turns the JSON of a pushed match state into a `RelayState` of plain, bounded values. Each list
 * goes through `read_wire_list`, which hands its object entries one by one to a reader here. A
 * reader converts the fields first and gives none if a required one failed, so one bad entry is
 * dropped while the rest of the list stays. Nothing is kept between calls; a none in the result
 * tells the caller that this message had no usable value.
 */
#include "match/relay_state_reading.h"

#include <algorithm>
#include <cmath>

#include "match/wire_values.h"

namespace kelvaro {

namespace {

// Positions and sizes are kept far inside the int range, so that the rectangle arithmetic of
// overlaps and centres can never overflow whatever the backend sends.
constexpr int COORDINATE_LIMIT = 1'000'000;
// With both limits an edge such as x + w reaches at most 1,004,096, far below the int maximum.
constexpr int SIZE_LIMIT = 4096;
// Bullet speeds (pixels a step) beyond any the rules give, kept so that moving a bullet stays
// in the int range.
constexpr double SPEED_LIMIT = 4096.0;

// A field as a whole number: `fallback` when missing, none when it cannot be converted.
std::optional<int> int_field(const Json& record, const char* key, int fallback) {
    return wire_int_field(record, key, fallback);
}

// The fallback is clamped as well. A sent 5,000,000 becomes 1,000,000, while a value that cannot
// be converted stays none so that the reader can drop the entry.
std::optional<int> coordinate(const Json& record, const char* key, int fallback) {
    const auto value = int_field(record, key, fallback);
    return value ? std::optional(std::clamp(*value, -COORDINATE_LIMIT, COORDINATE_LIMIT))
                 : std::nullopt;
}

// A negative size becomes 0, so no rectangle gets its right edge left of its left edge.
std::optional<int> size(const Json& record, const char* key, int fallback) {
    const auto value = int_field(record, key, fallback);
    return value ? std::optional(std::clamp(*value, 0, SIZE_LIMIT)) : std::nullopt;
}

// A speed with a fraction: `fallback` when missing, none when it is not a finite number.
std::optional<double> speed_field(const Json& record, const char* key, double fallback) {
    const auto it = record.find(key);
    if (it == record.end()) {
        return fallback;
    }
    // Stricter than the whole-number fields: text such as "3", true or an explicit null gives none
    // here, and only a missing key takes the fallback.
    if (!it->is_number()) {
        return std::nullopt;
    }
    const double value = it->get<double>();
    // Finiteness is tested before clamping because NaN compares false with both limits and would
    // pass through `std::clamp` unchanged.
    return std::isfinite(value) ? std::optional(std::clamp(value, -SPEED_LIMIT, SPEED_LIMIT))
                                : std::nullopt;
}

// An id the backend may send as a number or as text.
std::optional<std::string> id_text(const Json& record) {
    const auto it = record.find("id");
    if (it == record.end() || it->is_null()) {
        // No id is not a failure: the entry is kept with empty text, so several entries may share
        // the empty id.
        return std::string();
    }
    // 7 becomes "7"; a number with a fraction such as 7.5 matches neither branch and gives none.
    if (it->is_number_integer()) {
        return it->dump();
    }
    if (it->is_string() && it->get_ref<const std::string&>().size() <= PEER_NAME_LIMIT) {
        return it->get<std::string>();
    }
    return std::nullopt;
}

// Only the name and a convertible position are required. Bad health stays none and an unusable
// colour or rank takes its default, so neither costs the player its entry.
std::optional<RelayPlayer> read_player(const Json& item, const RelayPositionDefaults& defaults) {
    auto name = wire_text(item, "username", PEER_NAME_LIMIT);
    const auto x = coordinate(item, "x", defaults.x);
    const auto y = coordinate(item, "y", defaults.y);
    if (!name || name->empty() || !x || !y) {
        return std::nullopt;
    }
    RelayPlayer player;
    player.username = std::move(*name);
    player.x = *x;
    player.y = *y;
    player.health = wire_present_int(item, "health");
    player.max_health = wire_present_int(item, "max_health");
    player.color = wire_text(item, "color", PEER_NAME_LIMIT).value_or("blue");
    player.rank = wire_text(item, "rank", PEER_NAME_LIMIT).value_or("player");
    return player;
}

std::optional<RelayBullet> read_bullet(const Json& item) {
    auto id = id_text(item);
    const auto x = coordinate(item, "x", 0);
    const auto y = coordinate(item, "y", 0);
    const auto vx = speed_field(item, "vx", 0.0);
    const auto vy = speed_field(item, "vy", 0.0);
    if (!id || !x || !y || !vx || !vy) {
        return std::nullopt;
    }
    // The owner is passed on as an optional: a bullet without a usable one is still kept.
    return RelayBullet{std::move(*id), *x, *y, *vx, *vy, wire_text(item, "owner", PEER_NAME_LIMIT)};
}

std::optional<StateEnemy> read_enemy(const Json& item) {
    auto id = id_text(item);
    const auto x = coordinate(item, "x", 0);
    const auto y = coordinate(item, "y", 0);
    const auto w = size(item, "w", RELAY_ENEMY_SIZE);
    const auto h = size(item, "h", RELAY_ENEMY_SIZE);
    const auto hp = int_field(item, "hp", RELAY_ENEMY_HP);
    if (!id || !x || !y || !w || !h || !hp) {
        return std::nullopt;
    }
    return StateEnemy{std::move(*id), IntRect{*x, *y, *w, *h}, *hp};
}

std::optional<StatePowerUp> read_power_up(const Json& item) {
    auto type = wire_text(item, "type", PEER_NAME_LIMIT);
    const auto x = coordinate(item, "x", 0);
    const auto y = coordinate(item, "y", 0);
    if (!type || !x || !y) {
        return std::nullopt;
    }
    // Unlike bullets and enemies, an item whose id cannot be read is kept, with an empty id.
    return StatePowerUp{id_text(item).value_or(""), std::move(*type), *x, *y};
}

}  // namespace

RelayPositionDefaults relay_position_defaults(int width, int height) {
    // The values are a centre: at width 900 x is 450, and the 32 px square ends 16 px above the
    // bottom bar.
    return {width / 2, height - BOTTOM_BAR_HEIGHT - 32};
}

RelayState read_relay_state(const Json& data, const RelayPositionDefaults& defaults) {
    RelayState state;
    // The counts stay none here, whereas an object that merely lacks them gives 0.
    if (!data.is_object()) {
        return state;
    }
    const auto wave = wire_present_int(data, "wave");
    // A wave of 0 is turned into none, so it reads the same as a missing one.
    state.wave = wave && *wave != 0 ? wave : std::nullopt;
    state.enemies_alive = int_field(data, "enemies_alive", 0);
    state.enemies_target = int_field(data, "enemies_target", 0);
    state.score = wire_present_int(data, "score");
    state.level = wire_present_int(data, "level");
    state.players = read_wire_list<RelayPlayer>(
        data, "players", STATE_LIST_LIMIT,
        [&defaults](const Json& item) { return read_player(item, defaults); });
    state.bullets = read_wire_list<RelayBullet>(data, "bullets", STATE_LIST_LIMIT, read_bullet);
    state.bots = read_wire_list<StateEnemy>(data, "bots", STATE_LIST_LIMIT, read_enemy);
    state.power_ups =
        read_wire_list<StatePowerUp>(data, "powerups", STATE_LIST_LIMIT, read_power_up);
    return state;
}

}  // namespace kelvaro
