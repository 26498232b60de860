/*
 * Refuses every match start with one fixed text, whatever the lobby.
 */
#include "server/lobbies/match_runner.h"

namespace kelvaro::server {

std::optional<std::string> NoServerMatches::start(const Lobby&) {
    return SERVER_MATCHES_UNAVAILABLE;
}

}  // namespace kelvaro::server
