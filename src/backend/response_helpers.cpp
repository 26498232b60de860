/*
 * Reduces a backend reply to a list, object or null that callers can use without testing its shape
 * first. The extract functions require the "ok" status before they look up keys, while
 * lobby_members takes the lobby itself, such as the object extract_lobby returns, and tests no
 * status. All results are copies, so they outlive the reply.
 */
#include "backend/response_helpers.h"

namespace kelvaro {

namespace {

bool is_ok(const Json& reply) {
    // The type is tested before each access because get_ref throws on a value of another type.
    if (!reply.is_object()) {
        return false;
    }
    const auto it = reply.find("status");
    return it != reply.end() && it->is_string() && it->get_ref<const std::string&>() == "ok";
}

// The pointer leads into `object`, so it holds only while that value lives unchanged. A key that
// holds JSON null still gives a pointer, not nullptr.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An empty list counts as absent, so {"members": [], "players": [p]} makes lobby_members go on and
// return [p].
const Json* non_empty_list(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_array() && !value->empty() ? value : nullptr;
}

}  // namespace

Json extract_leaderboard(const Json& reply) {
    if (!is_ok(reply)) {
        return Json::array();
    }
    // The first key present decides; a value there that is not a list counts as empty.
    for (const char* key : {"leaderboard", "data"}) {
        if (const Json* value = member(reply, key)) {
            return value->is_array() ? *value : Json::array();
        }
    }
    return Json::array();
}

Json extract_servers(const Json& reply) {
    if (!is_ok(reply)) {
        return Json::array();
    }
    if (const Json* data = member(reply, "data")) {
        // A `data.servers` of the wrong type falls through to the top-level key, unlike in
        // extract_leaderboard.
        if (const Json* servers = member(*data, "servers"); servers && servers->is_array()) {
            return *servers;
        }
    }
    if (const Json* servers = member(reply, "servers"); servers && servers->is_array()) {
        return *servers;
    }
    return Json::array();
}

Json extract_lobby(const Json& reply) {
    if (!is_ok(reply)) {
        return nullptr;
    }
    const Json* data = member(reply, "data");
    // {} tells a success without data from a failed reply, which gives null.
    return data && data->is_object() ? *data : Json::object();
}

Json lobby_members(const Json& lobby) {
    if (!lobby.is_object()) {
        return Json::array();
    }
    for (const char* key : {"members", "players"}) {
        if (const Json* list = non_empty_list(lobby, key)) {
            return *list;
        }
    }
    if (const Json* nested = member(lobby, "lobby")) {
        for (const char* key : {"members", "players"}) {
            if (const Json* list = non_empty_list(*nested, key)) {
                return *list;
            }
        }
    }
    return Json::array();
}

}  // namespace kelvaro
