/*
 * Answers questions about one lobby by scanning its own lists from the front; the member lookups
 * return pointers into `members`, which hold only until that vector changes.
 */
#include "server/lobbies/lobby.h"

#include "platform/text.h"

#include <algorithm>
#include <utility>

#include "server/lobbies/lobby_limits.h"

namespace kelvaro::server {

std::size_t Lobby::capacity() const {
    // Zero gives the shared cap; 4 gives 4.
    return max_players == 0 ? UNLIMITED_LOBBY_CAP : static_cast<std::size_t>(max_players);
}

const LobbyMember* Lobby::member(std::int64_t player_id) const {
    const auto it = std::find_if(members.begin(), members.end(),
                                 [&](const LobbyMember& m) { return m.player.id == player_id; });
    return it == members.end() ? nullptr : &*it;
}

const LobbyMember* Lobby::member_named(const std::string& username) const {
    const auto it = std::find_if(members.begin(), members.end(), [&](const LobbyMember& m) {
        return equal_ignoring_ascii_case(m.player.username, username);
    });
    return it == members.end() ? nullptr : &*it;
}

LobbyMember* Lobby::member(std::int64_t player_id) {
    // Casting const away is sound because this overload runs on a non-const Lobby, so the member
    // found is itself mutable.
    return const_cast<LobbyMember*>(std::as_const(*this).member(player_id));
}

bool Lobby::was_kicked(std::int64_t player_id) const {
    return std::find(kicked.begin(), kicked.end(), player_id) != kicked.end();
}

}  // namespace kelvaro::server
