#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_store.h"

namespace kelvaro {

// One entry of the server list, read from the backend's `ServerListing`. Fields of the wrong
// type count as missing.
struct ServerListing {
    std::optional<std::string> id;  // `id`, else `ID`, else `server_id`, as text
    std::optional<std::string> name;
    std::int64_t current_players = 0;
    std::int64_t max_players = 4;  // 0: unlimited
    bool is_private = false;
    friend bool operator==(const ServerListing&, const ServerListing&) = default;
};

// A lobby member: an object with its fields, or a bare username (never ready, no rank).
struct LobbyMember {
    std::string username;
    bool ready = false;
    std::optional<std::string> rank;
    friend bool operator==(const LobbyMember&, const LobbyMember&) = default;
};

// The lobby of one server, read from the backend's `LobbyRecord`.
struct LobbyRecord {
    std::optional<std::string> server_id;
    std::optional<std::string> server_name;
    std::optional<std::string> map;
    std::optional<std::string> created_by;
    std::optional<std::string> leader;
    std::vector<LobbyMember> members;
    friend bool operator==(const LobbyRecord&, const LobbyRecord&) = default;
};

// A server id as text: a whole number in decimal, or non-empty text as it is; none for
// anything else.
std::optional<std::string> server_id_text(const Json& value);
// The id to send for `id`: a whole number when it is one, else the text.
Json server_id_json(const std::string& id);
// The joined server as the push channel compares it: a whole number, else none.
std::optional<std::int64_t> server_id_number(const std::string& id);

ServerListing read_server_listing(const Json& entry);
// The objects of a list of `ServerListing`s, in order; other entries are skipped.
std::vector<ServerListing> read_server_listings(const Json& servers);
// A `LobbyRecord` (members by `lobby_members`); anything that is not an object is an empty
// record.
LobbyRecord read_lobby_record(const Json& lobby);

}  // namespace kelvaro
