/*
 * Turns match state and client actions into JSON lines, and received lines back into plain
 * structs. A received line passes parse_wire_line first, wire_type then gives the text by which a
 * caller can pick a decoder, and the decoders read fields through the helpers of wire_values.
 * Short messages are built as Json values and dumped by as_line, while the state message is
 * appended piece by piece to one string through JsonWriter. The key names are repeated as literals
 * in the writers and the readers, so a key changed on one side must be changed on the other.
 */
#include "match/wire_codec.h"

#include <cmath>

#include "match/json_writer.h"
#include "match/wire_values.h"

namespace kelvaro {

namespace {

// Deeper than any message of the protocol; a line nested further is not parsed at all.
constexpr int MAX_WIRE_DEPTH = 8;

// Tracks bracket depth in one pass without building anything. With max_depth 2, {"a":[1]} passes
// and {"a":[[1]]} fails at its third opening bracket. Whether the brackets match is left to the
// parser.
bool nesting_within(std::string_view line, int max_depth) {
    int depth = 0;
    bool in_text = false;
    bool escaped = false;
    for (const char c : line) {
        if (in_text) {
            // The character after a backslash is skipped, so \" does not end the text, while in
            // \\" the second backslash is the skipped one and the quote does end it.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_text = false;
            }
            // Brackets inside text are not structure: a player named "[[[[[[[[[" must not count
            // towards the depth.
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

// Drops the fraction toward zero, so 3.9 gives 3 and -3.9 gives -3. The whole part has to fit an
// int, because the cast is undefined otherwise.
int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

// The first flag puts the comma before each later object instead of after each one, so no trailing
// comma appears and an empty match gives []. The other list writers below use the same pattern.
void write_players(JsonWriter& w, const MatchState& state) {
    w.raw("[");
    bool first = true;
    for (const auto& [name, p] : state.players) {
        w.raw(first ? "{" : ",{").key("username").text(name);
        w.raw(",").key("x").number(std::int64_t{truncated(p.x)});
        w.raw(",").key("y").number(std::int64_t{truncated(p.y)});
        w.raw(",").key("health").number(std::int64_t{p.health});
        w.raw(",").key("max_health").number(std::int64_t{p.max_health});
        w.raw(",").key("color");
        // A missing colour is sent as null rather than left out. On the reading side null is not
        // text, so read_player falls back to "blue", and in the same way to "player" for the rank.
        p.color ? w.text(*p.color) : w.null();
        w.raw(",").key("rank");
        p.rank ? w.text(*p.rank) : w.null();
        w.raw("}");
        first = false;
    }
    w.raw("]");
}

void write_bullets(JsonWriter& w, const MatchState& state) {
    w.raw("[");
    bool first = true;
    for (const HostBullet& b : state.bullets) {
        w.raw(first ? "{" : ",{").key("id").text(b.id);
        w.raw(",").key("x").number(std::int64_t{truncated(b.x)});
        w.raw(",").key("y").number(std::int64_t{truncated(b.y)});
        // Velocity loses its fraction as well, so a component of 0.9 goes out as 0 and a reader
        // that moves bullets by these values gets an approximation.
        w.raw(",").key("vx").number(std::int64_t{truncated(b.vx)});
        w.raw(",").key("vy").number(std::int64_t{truncated(b.vy)});
        w.raw(",").key("owner").text(b.owner).raw("}");
        first = false;
    }
    w.raw("]");
}

void write_enemies(JsonWriter& w, const MatchState& state) {
    w.raw("[");
    bool first = true;
    for (const MatchEnemy& e : state.enemies) {
        // The rectangle is computed once per enemy so that the four numbers belong together;
        // read_enemy skips an entry in which one of them is missing.
        const IntRect r = e.rect();
        w.raw(first ? "{" : ",{").key("id").text(e.id);
        w.raw(",").key("x").number(std::int64_t{r.x});
        w.raw(",").key("y").number(std::int64_t{r.y});
        w.raw(",").key("w").number(std::int64_t{r.w});
        w.raw(",").key("h").number(std::int64_t{r.h});
        w.raw(",").key("hp").number(std::int64_t{e.hp}).raw("}");
        first = false;
    }
    w.raw("]");
}

void write_power_ups(JsonWriter& w, const MatchState& state) {
    w.raw("[");
    bool first = true;
    for (const MatchPowerUp& p : state.power_ups) {
        w.raw(first ? "{" : ",{").key("id").text(p.id);
        w.raw(",").key("type").text(p.type);
        w.raw(",").key("x").number(std::int64_t{p.x});
        w.raw(",").key("y").number(std::int64_t{p.y}).raw("}");
        first = false;
    }
    w.raw("]");
}

// The colour goes out as a three-part list, the form wire_color reads. The time is sent too,
// although read_notice does not take it.
void write_notices(JsonWriter& w, const MatchState& state) {
    w.raw("[");
    bool first = true;
    for (const MatchNotice& n : state.notifications) {
        w.raw(first ? "{" : ",{").key("text").text(n.text);
        w.raw(",").key("time").number(n.time);
        w.raw(",").key("color").raw("[").number(std::int64_t{n.color.r});
        w.raw(",").number(std::int64_t{n.color.g}).raw(",").number(std::int64_t{n.color.b});
        w.raw("]}");
        first = false;
    }
    w.raw("]");
}

// An indent of -1 keeps the dump on one line, and JSON escapes a line feed inside text as \n, so
// the one appended here is the sole real line feed and can mark the end of the message.
std::string as_line(const Json& message) {
    // Text a peer sent us (names) may be malformed UTF-8: it goes out replaced, never throws.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Only the name is required, and one over the limit drops the whole player. A missing or
// unreadable position stays none, so the caller can tell it from a player at 0, 0.
std::optional<StatePlayer> read_player(const Json& item) {
    auto name = wire_text(item, "username", PEER_NAME_LIMIT);
    if (!name) {
        return std::nullopt;
    }
    StatePlayer player;
    player.username = std::move(*name);
    player.x = wire_present_int(item, "x");
    player.y = wire_present_int(item, "y");
    player.health = wire_present_int(item, "health").value_or(100);
    player.max_health = wire_present_int(item, "max_health").value_or(100);
    player.color = wire_text(item, "color", PEER_NAME_LIMIT).value_or("blue");
    player.rank = wire_text(item, "rank", PEER_NAME_LIMIT).value_or("player");
    return player;
}

// A bullet needs an id and a position to be kept. Without a velocity it is read as standing still,
// and without an owner as belonging to the empty name.
std::optional<StateBullet> read_bullet(const Json& item) {
    auto id = wire_text(item, "id", PEER_NAME_LIMIT);
    auto x = wire_present_int(item, "x");
    auto y = wire_present_int(item, "y");
    if (!id || !x || !y) {
        return std::nullopt;
    }
    return StateBullet{std::move(*id),
                       *x,
                       *y,
                       wire_present_int(item, "vx").value_or(0),
                       wire_present_int(item, "vy").value_or(0),
                       wire_text(item, "owner", PEER_NAME_LIMIT).value_or("")};
}

// The whole rectangle is required, while the id may come out empty. An enemy sent without "h" is
// skipped, but one without "hp" is kept with 0.
std::optional<StateEnemy> read_enemy(const Json& item) {
    auto x = wire_present_int(item, "x");
    auto y = wire_present_int(item, "y");
    auto w = wire_present_int(item, "w");
    auto h = wire_present_int(item, "h");
    if (!x || !y || !w || !h) {
        return std::nullopt;
    }
    return StateEnemy{wire_text(item, "id", PEER_NAME_LIMIT).value_or(""), IntRect{*x, *y, *w, *h},
                      wire_present_int(item, "hp").value_or(0)};
}

std::optional<StatePowerUp> read_power_up(const Json& item) {
    auto type = wire_text(item, "type", PEER_NAME_LIMIT);
    auto x = wire_present_int(item, "x");
    auto y = wire_present_int(item, "y");
    if (!type || !x || !y) {
        return std::nullopt;
    }
    return StatePowerUp{wire_text(item, "id", PEER_NAME_LIMIT).value_or(""), std::move(*type), *x,
                        *y};
}

// The text is read directly instead of through wire_text, so PEER_NAME_LIMIT does not apply to it.
// A missing colour gives the same default Rgb that wire_color returns for a malformed one.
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
    // The depth check has to come before the parse, so that a deeply nested line is turned away
    // before the parser builds its values.
    if (!nesting_within(line, MAX_WIRE_DEPTH)) {
        return std::nullopt;
    }
    // The false argument turns parse exceptions off; bad JSON comes back as a discarded value,
    // which the next check catches. Valid JSON that is no object, such as [1] or 5, is refused
    // there too, because messages are read by key.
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
    // An empty name is treated like a missing one, so later code has a single case to handle.
    if (join.username && join.username->empty()) {
        join.username.reset();
    }
    // A token over 512 bytes is replaced by empty text, not cut to length.
    join.token = wire_text(message, "token", 512).value_or("");
    join.color = wire_text(message, "color", PEER_NAME_LIMIT);
    join.rank = wire_text(message, "rank", PEER_NAME_LIMIT);
    join.weapon = wire_text(message, "weapon", PEER_NAME_LIMIT);
    return join;
}

// The result starts as NoName, and the name is checked before the numbers, so a nameless message
// with a bad aim point is reported as NoName and not as Malformed. The input is filled in after
// both checks, so it holds its defaults unless the reading is Read.
InputDecode decode_input(const Json& message, int default_mx, int default_my) {
    InputDecode decode;
    auto name = wire_text(message, "username", PEER_NAME_LIMIT);
    if (!name || name->empty()) {
        return decode;
    }
    // The default covers a missing field only. With "mx" left out default_mx is used, but "mx":
    // null or "mx": "abc" makes the message Malformed.
    const auto mx = wire_int_field(message, "mx", default_mx);
    const auto my = wire_int_field(message, "my", default_my);
    if (!mx || !my) {
        decode.reading = InputReading::Malformed;
        return decode;
    }
    // A missing key counts as not pressed. Other values go by wire_truth, so 1 means pressed, and
    // so does the text "false", because it is not empty.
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
    // A name that is missing, not text or too long becomes "Pistol". The name is not looked up in
    // the weapon table here, so an unknown one passes through.
    input.weapon = wire_text(message, "weapon", PEER_NAME_LIMIT).value_or("Pistol");
    decode.reading = InputReading::Read;
    return decode;
}

// Values are sent as given. An empty username still goes out as a field, and decode_join reads it
// as no name.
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

// Writes bare members with no comma before the first or after the last, so the caller must supply
// the braces and any separator around them.
void write_world_lists(JsonWriter& w, const MatchState& state) {
    w.key("players");
    write_players(w, state);
    w.raw(",").key("bullets");
    write_bullets(w, state);
    w.raw(",").key("bots");
    write_enemies(w, state);
    w.raw(",").key("powerups");
    write_power_ups(w, state);
    w.raw(",").key("notifications");
    write_notices(w, state);
}

std::string encode_state(const MatchState& state) {
    std::string line;
    // A size estimate to avoid repeated growth: 4 players, 10 bullets and 6 enemies reserve 256 +
    // 100 * 20 = 2256 bytes. A longer line still works, since the string grows as needed.
    line.reserve(256 + 100 * (state.players.size() + state.bullets.size() + state.enemies.size() +
                              state.power_ups.size() + state.notifications.size()));
    JsonWriter w(line);
    w.raw("{").key("type").text("state");
    w.raw(",").key("tick").number(state.tick);
    w.raw(",").key("wave").number(std::int64_t{state.wave});
    w.raw(",").key("total_enemies").number(std::int64_t{state.enemies_per_wave});
    w.raw(",").key("level").number(std::int64_t{state.level});
    // The comma written after the score separates it from "players", which write_world_lists
    // starts without one.
    w.raw(",").key("score").number(state.score).raw(",");
    write_world_lists(w, state);
    w.raw("}\n");
    return line;
}

std::string encode_match_end(const std::string& reason, int wave) {
    return as_line({{"type", "match_end"}, {"reason", reason}, {"wave", wave}});
}

// The four numbers stay none when missing or unreadable, so a caller can keep its old value
// instead of taking zero. Lists give no such hint: a missing one and an empty one both come out
// empty. Skipped entries do not count towards STATE_LIST_LIMIT.
StateMessage decode_state(const Json& message) {
    StateMessage state;
    state.wave = wire_present_int(message, "wave");
    state.total_enemies = wire_present_int(message, "total_enemies");
    state.score = wire_present_int(message, "score");
    state.level = wire_present_int(message, "level");
    state.players = read_wire_list<StatePlayer>(message, "players", STATE_LIST_LIMIT, read_player);
    state.bullets = read_wire_list<StateBullet>(message, "bullets", STATE_LIST_LIMIT, read_bullet);
    state.bots = read_wire_list<StateEnemy>(message, "bots", STATE_LIST_LIMIT, read_enemy);
    state.power_ups =
        read_wire_list<StatePowerUp>(message, "powerups", STATE_LIST_LIMIT, read_power_up);
    state.notifications =
        read_wire_list<StateNotice>(message, "notifications", STATE_LIST_LIMIT, read_notice);
    return state;
}

}  // namespace kelvaro
