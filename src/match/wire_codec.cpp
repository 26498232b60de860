#include "match/wire_codec.h"

#include <cmath>

#include "match/wire_values.h"

namespace kelvaro {

namespace {

// Deeper than any message of the protocol; a line nested further is not parsed at all.
constexpr int MAX_WIRE_DEPTH = 8;

bool nesting_within(std::string_view line, int max_depth) {
    int depth = 0;
    bool in_text = false;
    bool escaped = false;
    for (const char c : line) {
        if (in_text) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_text = false;
            }
            continue;
        }
        if (c == '"') {
            in_text = true;
        } else if (c == '{' || c == '[') {
            if (++depth > max_depth) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

Json line_color(const Rgb& color) {
    return Json::array({color.r, color.g, color.b});
}

Json optional_text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json encode_players(const MatchState& state) {
    Json players = Json::array();
    for (const auto& [name, player] : state.players) {
        players.push_back({{"username", name},
                           {"x", truncated(player.x)},
                           {"y", truncated(player.y)},
                           {"health", player.health},
                           {"max_health", player.max_health},
                           {"color", optional_text(player.color)},
                           {"rank", optional_text(player.rank)}});
    }
    return players;
}

Json encode_bullets(const MatchState& state) {
    Json bullets = Json::array();
    for (const HostBullet& b : state.bullets) {
        bullets.push_back({{"id", b.id},
                           {"x", truncated(b.x)},
                           {"y", truncated(b.y)},
                           {"vx", truncated(b.vx)},
                           {"vy", truncated(b.vy)},
                           {"owner", b.owner}});
    }
    return bullets;
}

Json encode_enemies(const MatchState& state) {
    Json bots = Json::array();
    for (const MatchEnemy& e : state.enemies) {
        const IntRect r = e.rect();
        bots.push_back(
            {{"id", e.id}, {"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}, {"hp", e.hp}});
    }
    return bots;
}

Json encode_power_ups(const MatchState& state) {
    Json power_ups = Json::array();
    for (const MatchPowerUp& p : state.power_ups) {
        power_ups.push_back({{"id", p.id}, {"type", p.type}, {"x", p.x}, {"y", p.y}});
    }
    return power_ups;
}

Json encode_notices(const MatchState& state) {
    Json notices = Json::array();
    for (const MatchNotice& n : state.notifications) {
        notices.push_back({{"text", n.text}, {"time", n.time}, {"color", line_color(n.color)}});
    }
    return notices;
}

std::string as_line(const Json& message) {
    // Text a peer sent us (names) may be malformed UTF-8: it goes out replaced, never throws.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

const Json& list_field(const Json& message, const char* key) {
    static const Json empty = Json::array();
    const auto it = message.find(key);
    return it != message.end() && it->is_array() ? *it : empty;
}

template <typename Entry, typename Read>
std::vector<Entry> read_list(const Json& message, const char* key, Read read) {
    std::vector<Entry> entries;
    for (const Json& item : list_field(message, key)) {
        if (entries.size() >= STATE_LIST_LIMIT) {
            break;
        }
        if (item.is_object()) {
            if (auto entry = read(item)) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    return entries;
}

std::optional<int> optional_int(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : wire_int(*it);
}

std::optional<StatePlayer> read_player(const Json& item) {
    auto name = wire_text(item, "username", PEER_NAME_LIMIT);
    if (!name) {
        return std::nullopt;
    }
    StatePlayer player;
    player.username = std::move(*name);
    player.x = optional_int(item, "x");
    player.y = optional_int(item, "y");
    player.health = optional_int(item, "health").value_or(100);
    player.max_health = optional_int(item, "max_health").value_or(100);
    player.color = wire_text(item, "color", PEER_NAME_LIMIT).value_or("blue");
    player.rank = wire_text(item, "rank", PEER_NAME_LIMIT).value_or("player");
    return player;
}

std::optional<StateBullet> read_bullet(const Json& item) {
    auto id = wire_text(item, "id", PEER_NAME_LIMIT);
    auto x = optional_int(item, "x");
    auto y = optional_int(item, "y");
    if (!id || !x || !y) {
        return std::nullopt;
    }
    return StateBullet{std::move(*id),
                       *x,
                       *y,
                       optional_int(item, "vx").value_or(0),
                       optional_int(item, "vy").value_or(0),
                       wire_text(item, "owner", PEER_NAME_LIMIT).value_or("")};
}

std::optional<StateEnemy> read_enemy(const Json& item) {
    auto x = optional_int(item, "x");
    auto y = optional_int(item, "y");
    auto w = optional_int(item, "w");
    auto h = optional_int(item, "h");
    if (!x || !y || !w || !h) {
        return std::nullopt;
    }
    return StateEnemy{wire_text(item, "id", PEER_NAME_LIMIT).value_or(""), IntRect{*x, *y, *w, *h},
                      optional_int(item, "hp").value_or(0)};
}

std::optional<StatePowerUp> read_power_up(const Json& item) {
    auto type = wire_text(item, "type", PEER_NAME_LIMIT);
    auto x = optional_int(item, "x");
    auto y = optional_int(item, "y");
    if (!type || !x || !y) {
        return std::nullopt;
    }
    return StatePowerUp{wire_text(item, "id", PEER_NAME_LIMIT).value_or(""), std::move(*type), *x,
                        *y};
}

std::optional<StateNotice> read_notice(const Json& item) {
    const auto it = item.find("text");
    if (it == item.end() || !it->is_string()) {
        return std::nullopt;
    }
    const auto color = item.find("color");
    return StateNotice{it->get<std::string>(), color == item.end() ? Rgb{} : wire_color(*color)};
}

}  // namespace

std::optional<Json> parse_wire_line(std::string_view line) {
    if (!nesting_within(line, MAX_WIRE_DEPTH)) {
        return std::nullopt;
    }
    Json message = Json::parse(line, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        return std::nullopt;
    }
    return message;
}

std::string wire_type(const Json& message) {
    const auto it = message.find("type");
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

JoinMessage decode_join(const Json& message) {
    JoinMessage join;
    join.username = wire_text(message, "username", PEER_NAME_LIMIT);
    if (join.username && join.username->empty()) {
        join.username.reset();
    }
    join.token = wire_text(message, "token", 512).value_or("");
    join.color = wire_text(message, "color", PEER_NAME_LIMIT);
    join.rank = wire_text(message, "rank", PEER_NAME_LIMIT);
    join.weapon = wire_text(message, "weapon", PEER_NAME_LIMIT);
    return join;
}

InputDecode decode_input(const Json& message, int default_mx, int default_my) {
    InputDecode decode;
    auto name = wire_text(message, "username", PEER_NAME_LIMIT);
    if (!name || name->empty()) {
        return decode;
    }
    const auto mx = wire_int_field(message, "mx", default_mx);
    const auto my = wire_int_field(message, "my", default_my);
    if (!mx || !my) {
        decode.reading = InputReading::Malformed;
        return decode;
    }
    const auto truth = [&message](const char* key) {
        const auto it = message.find(key);
        return it != message.end() && wire_truth(*it);
    };
    InputMessage& input = decode.input;
    input.username = std::move(*name);
    input.left = truth("left");
    input.right = truth("right");
    input.up = truth("up");
    input.down = truth("down");
    input.shoot = truth("shoot");
    input.mx = *mx;
    input.my = *my;
    input.weapon = wire_text(message, "weapon", PEER_NAME_LIMIT).value_or("Pistol");
    decode.reading = InputReading::Read;
    return decode;
}

std::string encode_join(const std::string& username, const std::string& token,
                        const std::string& color, const std::string& rank,
                        const std::string& weapon) {
    return as_line({{"type", "join"},
                    {"username", username},
                    {"token", token},
                    {"color", color},
                    {"rank", rank},
                    {"weapon", weapon}});
}

std::string encode_input(const InputMessage& input, double ts) {
    return as_line({{"type", "input"},
                    {"username", input.username},
                    {"left", input.left},
                    {"right", input.right},
                    {"up", input.up},
                    {"down", input.down},
                    {"shoot", input.shoot},
                    {"mx", input.mx},
                    {"my", input.my},
                    {"weapon", input.weapon},
                    {"ts", ts}});
}

std::string encode_state(const MatchState& state) {
    return as_line({{"type", "state"},
                    {"tick", state.tick},
                    {"wave", state.wave},
                    {"total_enemies", state.enemies_per_wave},
                    {"level", state.level},
                    {"score", state.score},
                    {"players", encode_players(state)},
                    {"bullets", encode_bullets(state)},
                    {"bots", encode_enemies(state)},
                    {"powerups", encode_power_ups(state)},
                    {"notifications", encode_notices(state)}});
}

std::string encode_match_end(const std::string& reason, int wave) {
    return as_line({{"type", "match_end"}, {"reason", reason}, {"wave", wave}});
}

StateMessage decode_state(const Json& message) {
    StateMessage state;
    state.wave = optional_int(message, "wave");
    state.total_enemies = optional_int(message, "total_enemies");
    state.score = optional_int(message, "score");
    state.level = optional_int(message, "level");
    state.players = read_list<StatePlayer>(message, "players", read_player);
    state.bullets = read_list<StateBullet>(message, "bullets", read_bullet);
    state.bots = read_list<StateEnemy>(message, "bots", read_enemy);
    state.power_ups = read_list<StatePowerUp>(message, "powerups", read_power_up);
    state.notifications = read_list<StateNotice>(message, "notifications", read_notice);
    return state;
}

}  // namespace kelvaro
