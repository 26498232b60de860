/*
 * Answers small questions for the server list, the creation form and the lobby from the arguments
 * alone: player limits, map order, labels, who leads and who is ready. Nothing here keeps state or
 * touches the client, so the calls need no particular order.
 */
#include "multiplayer/lobby_rules.h"

#include <algorithm>
#include <cctype>

namespace kelvaro {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

}  // namespace

bool rank_allows_unlimited_server(std::string_view rank) {
    const std::string name = lower(rank);
    return name == "owner" || name == "developer";
}

int max_players_after_digit(int digit, bool unlimited_allowed) {
    if (digit == 0 && unlimited_allowed) {
        return 0;
    }
    // Typing 1 gives 2 and typing 9 gives 4; a 0 without the right gives 2.
    return std::clamp(digit, 2, 4);
}

int max_players_to_send(int value, bool unlimited_allowed) {
    if (value == 0) {
        // Differs from a typed 0: without the right, 0 becomes the upper limit 4 here, not 2.
        return unlimited_allowed ? 0 : 4;
    }
    return std::clamp(value, 2, 4);
}

std::string next_map_in_cycle(std::string_view map) {
    const auto it = std::find(MAP_CYCLE.begin(), MAP_CYCLE.end(), map);
    // The last map and an unknown one both lead to the front of the cycle; the end test also keeps
    // it + 1 dereferenceable below.
    if (it == MAP_CYCLE.end() || it + 1 == MAP_CYCLE.end()) {
        return std::string(MAP_CYCLE.front());
    }
    return std::string(*(it + 1));
}

std::string map_display_name(std::string_view map) {
    if (map == "pvp") {
        return "PVP Arena";
    }
    std::string name(map);
    if (!name.empty()) {
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return name;
}

std::int64_t seconds_left(std::int64_t remaining_ms) {
    // Adding 999 before the division rounds up: 1000 ms gives 1 and 1001 ms gives 2.
    return remaining_ms <= 0 ? 0 : (remaining_ms + 999) / 1000;
}

std::string player_count_label(const ServerListing& server) {
    const std::string maximum =
        server.max_players == 0 ? "\u221e" : std::to_string(server.max_players);
    return std::to_string(server.current_players) + "/" + maximum;
}

std::string lobby_leader(const LobbyRecord& lobby) {
    // An empty leader text counts as missing, so created_by is used then too.
    if (lobby.leader && !lobby.leader->empty()) {
        return *lobby.leader;
    }
    return lobby.created_by.value_or("");
}

std::string member_line(const LobbyMember& member, bool is_leader) {
    const std::string rank = member.rank && !member.rank->empty() ? upper(*member.rank) : "PLAYER";
    return "- " + member.username + " [" + rank + "]" + (is_leader ? " (Leader)" : "");
}

bool member_ready(const LobbyRecord& lobby, const std::string& username) {
    const auto it = std::find_if(lobby.members.begin(), lobby.members.end(),
                                 [&](const LobbyMember& m) { return m.username == username; });
    return it != lobby.members.end() && it->ready;
}

Json redact_token(Json payload) {
    if (payload.is_object() && payload.contains("token")) {
        payload["token"] = "<redacted>";
    }
    return payload;
}

bool mentions_success(std::string_view text) {
    return lower(text).find("success") != std::string::npos;
}

}  // namespace kelvaro
