/*
 * Turns loosely typed backend JSON into plain lobby structs without throwing on a field of the
 * wrong type. The small helpers look up a key and answer a bad or missing value with none, a
 * default or false, and the record readers are built from them. Server ids are held as text:
 * server_id_text brings numbers and strings into that form, and server_id_json turns whole numbers
 * back before sending. No state is kept between calls.
 */
#include "backend/lobby_records.h"

#include <charconv>

#include "backend/response_helpers.h"

namespace kelvaro {

namespace {

// The pointer leads into `object`, so it is valid only while that value lives unchanged. A
// non-object gives null, which spares callers a type check first.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> optional_text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::int64_t whole_number(const Json& object, const char* key, std::int64_t fallback) {
    const Json* value = member(object, key);
    if (!value || !value->is_number_integer()) {
        return fallback;
    }
    // A value above INT64_MAX would turn negative in the cast, so it takes the fallback instead.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(INT64_MAX) ? fallback
                                                              : static_cast<std::int64_t>(number);
    }
    return value->get<std::int64_t>();
}

LobbyMember read_member(const Json& entry) {
    if (entry.is_string()) {
        return LobbyMember{entry.get<std::string>(), false, std::nullopt};
    }
    LobbyMember result;
    // An object without a username still becomes a member, with an empty name.
    result.username = optional_text(entry, "username").value_or("");
    const Json* ready = member(entry, "ready");
    result.ready = ready && ready->is_boolean() && ready->get<bool>();
    result.rank = optional_text(entry, "rank");
    return result;
}

}  // namespace

std::optional<std::string> server_id_text(const Json& value) {
    if (value.is_number_integer()) {
        return value.dump();
    }
    if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
        return value.get<std::string>();
    }
    return std::nullopt;
}

// The whole text must be consumed: "42" gives 42, while "42a", " 42", "+42" and a number too large
// for an int64 give none.
std::optional<std::int64_t> server_id_number(const std::string& id) {
    std::int64_t number = 0;
    const char* end = id.data() + id.size();
    const auto [ptr, error] = std::from_chars(id.data(), end, number);
    if (id.empty() || error != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return number;
}

Json server_id_json(const std::string& id) {
    if (const auto number = server_id_number(id)) {
        return *number;
    }
    return id;
}

ServerListing read_server_listing(const Json& entry) {
    ServerListing listing;
    // The first key with a usable id wins. An `id` that is null or empty text does not stop the
    // search, so `server_id` can still supply it.
    for (const char* key : {"id", "ID", "server_id"}) {
        if (const Json* value = member(entry, key)) {
            if (auto id = server_id_text(*value)) {
                listing.id = std::move(id);
                break;
            }
        }
    }
    listing.name = optional_text(entry, "name");
    listing.current_players = whole_number(entry, "current_players", 0);
    listing.max_players = whole_number(entry, "max_players", 4);
    const Json* is_private = member(entry, "private");
    listing.is_private = is_private && is_private->is_boolean() && is_private->get<bool>();
    return listing;
}

std::vector<ServerListing> read_server_listings(const Json& servers) {
    std::vector<ServerListing> listings;
    if (!servers.is_array()) {
        return listings;
    }
    for (const Json& entry : servers) {
        if (entry.is_object()) {
            listings.push_back(read_server_listing(entry));
        }
    }
    return listings;
}

LobbyRecord read_lobby_record(const Json& lobby) {
    LobbyRecord record;
    if (!lobby.is_object()) {
        return record;
    }
    // Without a `server` object its four fields stay empty, but the leader and members are still
    // read.
    if (const Json* server = member(lobby, "server"); server && server->is_object()) {
        if (const Json* id = member(*server, "id")) {
            record.server_id = server_id_text(*id);
        }
        record.server_name = optional_text(*server, "name");
        record.map = optional_text(*server, "map");
        record.created_by = optional_text(*server, "created_by");
    }
    record.leader = optional_text(lobby, "leader");
    for (const Json& entry : lobby_members(lobby)) {
        // Other types are dropped here because read_member would turn them into a nameless member.
        if (entry.is_string() || entry.is_object()) {
            record.members.push_back(read_member(entry));
        }
    }
    return record;
}

}  // namespace kelvaro
