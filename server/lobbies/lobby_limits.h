#pragma once

#include <chrono>
#include <cstddef>

namespace kelvaro::server {

// What one lobby may hold. The game's creation form keeps names and passwords to 32
// characters; its join dialog takes up to 64, so a join may carry that much (a longer password
// can only be wrong).
inline constexpr std::size_t LOBBY_NAME_MAX = 32;
inline constexpr std::size_t LOBBY_PASSWORD_MAX = 32;
inline constexpr std::size_t LOBBY_JOIN_PASSWORD_MAX = 64;
// Ordinary servers hold 2 to 4 players; 0 is "unlimited", which owners and developers may
// choose and which still stops here, so one lobby cannot grow every push without end.
inline constexpr int LOBBY_PLAYERS_MIN = 2;
inline constexpr int LOBBY_PLAYERS_MAX = 4;
inline constexpr std::size_t UNLIMITED_LOBBY_CAP = 64;
// A kicked player cannot join that lobby again; the oldest kicks are forgotten past this.
inline constexpr std::size_t LOBBY_KICKS_REMEMBERED = 64;
// A peer host's address: a name or an IPv4/IPv6 address as text.
inline constexpr std::size_t PEER_HOST_MAX = 253;

// Creating lobbies, per player: a burst, then one more every so many seconds.
inline constexpr double LOBBY_CREATE_BURST = 5;
inline constexpr double LOBBY_CREATE_SECONDS = 10;
// Wrong passwords of private servers, per player and per caller address.
inline constexpr double LOBBY_WRONG_PASSWORD_BURST = 5;
inline constexpr double LOBBY_WRONG_PASSWORD_SECONDS = 5;
inline constexpr double LOBBY_WRONG_PASSWORD_ADDRESS_BURST = 20;
inline constexpr double LOBBY_WRONG_PASSWORD_ADDRESS_SECONDS = 1;

// A lobby's members get at most one "lobby_update" per this interval, the latest state: a
// change within it after one was sent waits for its end. (Real time, as the match ticks.)
inline constexpr std::chrono::milliseconds LOBBY_UPDATE_INTERVAL{100};

// The limits an operator (or a test) may change: `--lobby-grace SECONDS` on the command line.
struct LobbyLimits {
    // Open at once on the whole server: this many, or one for each identified player when
    // there are more (so accounts holding a lobby each cannot keep everybody else from
    // creating one), never beyond the ceiling.
    std::size_t max_lobbies = 1000;
    std::size_t max_lobbies_ceiling = 20'000;
    std::size_t per_creator = 3;     // open lobbies one player created
    std::chrono::seconds grace{30};  // a member without a push connection this long leaves
    std::chrono::milliseconds sweep_interval{1000};  // how often absent members are looked for
};

}  // namespace kelvaro::server
