/*
 * Answers the small status questions of clients: maintenance, ping, announcement, credits, who is
 * online and a map's events. Handlers only read, and they ask services anew for each request
 * instead of keeping values from registration. Most RPC replies carry their value twice, at the
 * top level and under `data`, so both places must change together; ping has it under `data` alone.
 */
#include "server/availability/availability_handlers.h"

#include "server/transport/payload_fields.h"

namespace kelvaro::server {

// The lambdas hold services by reference, so it has to outlive the dispatcher's use of them.
void add_availability_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    dispatcher.add("get_maintenance", [&services](const RpcContext&, const Json&) {
        const bool on = services.values.maintenance();
        return ok_reply({{"maintenance", on}, {"data", {{"maintenance", on}}}});
    });
    // Touches nothing but the clock: answered on the connection's thread.
    dispatcher.add(
        "ping",
        [&services](const RpcContext&, const Json&) {
            return ok_reply({{"data", {{"pong", true}, {"time", services.clock.epoch_seconds()}}}});
        },
        RpcLane::Inline);
    dispatcher.add("get_announcement", [&services](const RpcContext&, const Json&) {
        // A value never set becomes "", so `message` is a string in either case.
        const std::string message = services.values.get(VALUE_ANNOUNCEMENT).value_or("");
        return ok_reply({{"message", message}, {"data", {{"message", message}}}});
    });
    dispatcher.add("get_credits_public", [&services](const RpcContext&, const Json&) {
        const std::string credits = services.values.get(VALUE_CREDITS).value_or("");
        return ok_reply({{"credits", credits}, {"data", {{"credits", credits}}}});
    });
}

void add_availability_routes(HttpRouter& router, ServerServices& services) {
    router.add("GET", "/online", [&services](const HttpRequestData&) {
        // Online means identified on the push channel.
        const auto players = services.connections.online_usernames();
        // `count` matches `players` because both come from one list. The two connection figures
        // are read by separate calls, so they can differ from it if someone joins or leaves in
        // between.
        return HttpReply{
            200, ok_reply({{"online", true},
                           {"players", players},
                           {"count", players.size()},
                           {"identified_connections", services.connections.identified_count()},
                           {"connections", services.connections.size()}})};
    });
    router.add("GET", "/map-events", [&services](const HttpRequestData& request) {
        const auto map = request.query.find("map");
        // A missing and an empty map get the same 400; the end() test must come first.
        if (map == request.query.end() || map->second.empty()) {
            return HttpReply{400, error_reply("map is required")};
        }
        // Bytes again: 32 pass, 33 are refused before the stored values are asked.
        if (map->second.size() > MAP_NAME_MAX) {
            return HttpReply{400, error_reply("map name is too long")};
        }
        return HttpReply{200, ok_reply({{"map", map->second},
                                        {"events", services.values.map_events(map->second)}})};
    });
}

}  // namespace kelvaro::server
