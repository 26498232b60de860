/*
 * Answers the social messages that look things up: friend list, pending requests, online players,
 * name search and profiles. Each handler resolves the session's player first, so an invalid
 * session ends the call before anything is gathered. Lists that show presence take one snapshot of
 * the online names and use it for all their entries.
 */
#include "server/social/social_query_handlers.h"

#include "platform/text.h"
#include "server/social/player_summaries.h"
#include "server/social/social_context.h"
#include "server/social/social_limits.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

Json get_friends(ServerServices& services, const Json& payload) {
    const PlayerBrief me = session_player(services, payload);
    const OnlineNames online = online_names(services);
    Json list = Json::array();
    // Capped at MAX_FRIENDS, the same limit at which sending and accepting requests are refused.
    for (const auto& player : services.friends.friends_of(me.id, MAX_FRIENDS)) {
        list.push_back(friend_entry(player, online));
    }
    return ok_reply({{"friends", std::move(list)}});
}

// The two directions are capped separately, so a reply can hold up to 100 incoming and 100
// outgoing requests.
Json get_friend_requests(ServerServices& services, const Json& payload) {
    const PlayerBrief me = session_player(services, payload);
    Json incoming = Json::array();
    for (const auto& request : services.friends.incoming(me.id, REQUEST_LIST_MAX)) {
        incoming.push_back(request_entry(request));
    }
    Json outgoing = Json::array();
    for (const auto& request : services.friends.outgoing(me.id, REQUEST_LIST_MAX)) {
        outgoing.push_back(request_entry(request));
    }
    return ok_reply({{"incoming", std::move(incoming)}, {"outgoing", std::move(outgoing)}});
}

Json get_online_players(ServerServices& services, const Json& payload) {
    const PlayerBrief me = session_player(services, payload);
    const OnlineNames online = online_names(services);
    Json list = Json::array();
    // The set is sorted, so with more names than the cap the reply holds the first ones in string
    // order.
    for (const auto& name : online) {
        // The cap counts entries added, not names visited. The player's own name and names that
        // find_active() does not return take up no place.
        if (list.size() >= static_cast<std::size_t>(ONLINE_LIST_MAX)) {
            break;
        }
        if (name == me.username) {
            continue;
        }
        if (const auto player = services.friends.find_active(name)) {
            // The relationship can take three store lookups per entry, so a full list of 100 may
            // need 300 besides the find_active() calls. The cap bounds that cost.
            list.push_back(player_summary(services.friends, me.id, *player, online));
        }
    }
    return ok_reply({{"players", std::move(list)}});
}

Json search_players(ServerServices& services, const Json& payload) {
    const PlayerBrief me = session_player(services, payload);
    const std::string query = trim(require_text(payload, "query", SEARCH_QUERY_MAX, true));
    // Tested after trimming, so a query of blanks stops here instead of becoming an empty prefix,
    // which would match any name.
    if (query.empty()) {
        return error_reply("Search text required");
    }
    // A default of 10 and a ceiling of 25 are passed in; the narrowing to int below relies on the
    // result staying that small.
    const auto limit = optional_limit(payload, "limit", SEARCH_DEFAULT_LIMIT, SEARCH_MAX_LIMIT);
    const OnlineNames online = online_names(services);
    Json list = Json::array();
    for (const auto& player : services.friends.search_prefix(query, static_cast<int>(limit))) {
        list.push_back(player_summary(services.friends, me.id, player, online));
    }
    return ok_reply({{"players", std::move(list)}});
}

// `viewer` in the payload is not read: the relationship is always the session player's.
Json get_profile(ServerServices& services, const Json& payload) {
    const PlayerBrief me = session_player(services, payload);
    const auto row = services.players.find(require_text(payload, "target", 64));
    if (!row) {
        return error_reply("Player not found");
    }
    // Presence is asked by id for this one player, so no snapshot of names is taken. Asking for
    // one's own profile works too and gives the relationship "self".
    Json profile{{"username", row->username}, {"rank", row->rank},
                 {"level", row->level},       {"score", row->score},
                 {"color", row->color},       {"online", services.connections.is_online(row->id)},
                 {"about", row->about}};
    return ok_reply({{"profile", std::move(profile)},
                     {"relationship", relationship(services.friends, me.id, row->id)}});
}

}  // namespace

void add_social_query_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    // The handlers keep a reference to `services`, which must therefore stay alive as long as the
    // dispatcher can call them.
    auto bind = [&services](Json (*fn)(ServerServices&, const Json&)) {
        return [&services, fn](const RpcContext&, const Json& payload) {
            return fn(services, payload);
        };
    };
    dispatcher.add("get_friends", bind(get_friends));
    dispatcher.add("get_friend_requests", bind(get_friend_requests));
    dispatcher.add("get_online_players", bind(get_online_players));
    dispatcher.add("search_players", bind(search_players));
    dispatcher.add("get_profile", bind(get_profile));
}

}  // namespace kelvaro::server
