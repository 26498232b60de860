/*
 * Judges what players ask for: names, ranks, player limits, maps and peer host addresses. The
 * functions ending in "problem" return null for an acceptable value and otherwise a text saying
 * why not. For a peer host, parse_address brings the text to 16 bytes, which are then compared
 * with the leader's address and, failing that, sorted by reserved_kind. No state is kept, so calls
 * need no order.
 */
#include "server/lobbies/lobby_rules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "server/lobbies/lobby_limits.h"
#include "server/push/chat_text.h"

namespace kelvaro::server {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An address as 16 bytes, IPv4 ones mapped into IPv6 (::ffff:a.b.c.d), so both spellings of
// one IPv4 address compare equal.
std::optional<in6_addr> parse_address(std::string text) {
    // "[::1]" becomes "::1", since inet_pton takes no brackets. The size test comes first because
    // front() and back() need a non-empty string.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        return v6;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) != 1) {
        return std::nullopt;
    }
    v6 = in6_addr{};
    v6.s6_addr[10] = 0xff;
    v6.s6_addr[11] = 0xff;
    // inet_pton writes network byte order, so the four bytes go in as they are, filling positions
    // 12 to 15.
    std::memcpy(v6.s6_addr + 12, &v4, sizeof v4);
    return v6;
}

// Why nobody's game should be sent there: null for an ordinary unicast address.
const char* reserved_kind(const in6_addr& address) {
    const std::uint8_t* b = address.s6_addr;
    // Each path in this branch returns, so the IPv6 tests further down never see a mapped IPv4
    // address.
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        const std::uint8_t* v4 = b + 12;
        if (v4[0] == 127) {
            return "a loopback address";
        }
        if (v4[0] == 0) {
            return "an unspecified address";
        }
        if (v4[0] == 169 && v4[1] == 254) {
            return "a link-local address";
        }
        // 224 to 239 is multicast; 240 to 255, which includes the broadcast address, is refused
        // with the same text.
        if (v4[0] >= 224) {
            return "a multicast or broadcast address";
        }
        return nullptr;
    }
    // The V4COMPAT test does not match ::1, which therefore reaches the loopback test and gets its
    // own text.
    if (IN6_IS_ADDR_UNSPECIFIED(&address) || IN6_IS_ADDR_V4COMPAT(&address)) {
        return "an unspecified address";
    }
    if (IN6_IS_ADDR_LOOPBACK(&address)) {
        return "a loopback address";
    }
    if (IN6_IS_ADDR_LINKLOCAL(&address)) {
        return "a link-local address";
    }
    if (IN6_IS_ADDR_MULTICAST(&address)) {
        return "a multicast or broadcast address";
    }
    return nullptr;
}

}  // namespace

bool same_player_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

bool can_create_unlimited(const std::string& rank) {
    const std::string r = lower(rank);
    return r == "owner" || r == "developer";
}

std::optional<std::string> max_players_problem(std::int64_t max_players, const std::string& rank) {
    // Zero is settled before the range test, which would refuse it for everyone as below 2. A
    // negative number such as -1 falls through and is refused there.
    if (max_players == 0) {
        if (can_create_unlimited(rank)) {
            return std::nullopt;
        }
        return "Only owners and developers can create unlimited servers";
    }
    if (max_players < LOBBY_PLAYERS_MIN || max_players > LOBBY_PLAYERS_MAX) {
        // The numbers are written out in this text, so it must change along with LOBBY_PLAYERS_MIN
        // and LOBBY_PLAYERS_MAX.
        return "max_players must be 2 to 4";
    }
    return std::nullopt;
}

bool is_match_map(const std::string& map) {
    // Keep the 13 equal to the number of names: a shorter list would leave null pointers, which
    // cannot be compared with a std::string. The match is exact, so "Grass" is not a map.
    static constexpr std::array<const char*, 13> MAPS{"grass",  "desert", "zombie", "snow",  "lava",
                                                      "forest", "cyber",  "beach",  "swamp", "cave",
                                                      "space",  "autumn", "pvp"};
    return std::any_of(MAPS.begin(), MAPS.end(), [&](const char* known) { return map == known; });
}

std::string lobby_display_name(const std::string& requested, const std::string& creator) {
    std::string name = clean_chat_text(requested);
    return shows_nothing(name) ? creator + "'s server" : name;
}

std::optional<std::string> peer_host_problem(const std::string& host,
                                             const std::string& leader_address) {
    if (host.empty() || host.size() > PEER_HOST_MAX) {
        return "host must be an address of 1 to " + std::to_string(PEER_HOST_MAX) + " characters";
    }
    const auto address = parse_address(host);
    if (!address) {
        return "host must be an IPv4 or IPv6 address";
    }
    // This comes before the reserved test so that a leader connecting over loopback may host on
    // that same loopback address. If the leader's address does not parse, the exception is skipped
    // and the ordinary rules decide.
    const auto leader = parse_address(leader_address);
    if (leader && std::memcmp(leader->s6_addr, address->s6_addr, sizeof address->s6_addr) == 0) {
        return std::nullopt;  // where the leader's game talks to us from: it is reachable there
    }
    if (const char* kind = reserved_kind(*address)) {
        return std::string("host may not be ") + kind;
    }
    return std::nullopt;
}

}  // namespace kelvaro::server
