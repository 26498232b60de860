/*
 * Answers the HTTP requests of the admin API by acting on the running client.
 * handle_admin_request() checks where a request claims to be going and coming from, then routed()
 * checks the key, finds the entry in ROUTES and passes the body to its handler as a JSON object.
 * Handlers read members through text_member() and answer through ok() or error(), apart from a few
 * replies with a status text of their own. Kick, login and the online list share the client's
 * collection of online names.
 */
#include "admin/admin_api_routes.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "admin/admin_login_check.h"
#include "admin/api_key_check.h"
#include "admin/console_lines.h"
#include "admin/country_check.h"
#include "admin/local_ban_file.h"
#include "admin/runtime_kick.h"
#include "admin/staff_state.h"
#include "core/client.h"
#include "platform/client_logging.h"
#include "platform/json_store.h"
#include "platform/text.h"
#include "services/announcement_rules.h"

namespace kelvaro {

namespace {

// Matched by path alone, whatever the method. The list is separate from ROUTES, so a new route
// that needs the key has to be entered in both; a path found only in ROUTES answers without one.
constexpr std::array<std::string_view, 9> PROTECTED_PATHS{
    "/ban",      "/kick",         "/restart",        "/accounts",      "/set_rank",
    "/shutdown", "/announcement", "/create_account", "/reset_password"};

HttpServerReply json_reply(int status, const Json& body) {
    HttpServerReply reply;
    reply.status = status;
    // The replace handler turns invalid UTF-8, which may come from a name or message, into
    // replacement characters; the default handler would throw here.
    reply.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return reply;
}

HttpServerReply ok(Json fields = Json::object()) {
    Json body{{"status", "ok"}};
    // The given fields are merged over the status, so a field that is itself called "status" would
    // replace "ok".
    body.update(fields);
    return json_reply(200, body);
}

HttpServerReply error(int status, const std::string& msg) {
    return json_reply(status, Json{{"status", "error"}, {"msg", msg}});
}

// A body that is missing, not JSON or not an object counts as an empty object.
Json body_object(const HttpServerRequest& request) {
    // With exceptions turned off, a parse failure yields a discarded value, which is not an object
    // and so falls through to the empty one.
    Json body = Json::parse(request.body, nullptr, false);
    return body.is_object() ? body : Json::object();
}

// A text member; absent, empty or of another type gives `fallback`.
std::string text_member(const Json& body, const char* key, const std::string& fallback = "") {
    const auto it = body.find(key);
    // The type test has to come before get_ref(), which throws when the value is not a string.
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return fallback;
    }
    return it->get<std::string>();
}

bool is_online(Client& client, const std::string& user) {
    return client.online.online_players.with(
        [&user](const auto& names) { return names.contains(user); });
}

using Route = HttpServerReply (*)(AdminApiContext&, const HttpServerRequest&, const Json&);

HttpServerReply announcement(AdminApiContext& context, const HttpServerRequest&, const Json& body) {
    const std::string message = text_member(body, "message");
    // The limit counts characters, not bytes, so accented or non-Latin text gets the same room as
    // ASCII. It is checked before the banner changes.
    if (utf8_length(message) > ANNOUNCEMENT_MAX_CHARS) {
        return error(400, "Announcement too long (at most " +
                              std::to_string(ANNOUNCEMENT_MAX_CHARS) + " characters)");
    }
    context.client.game.banner.show(message, ANNOUNCEMENT_FRAMES);
    console_line(context.client, "[WEB] Announcement: " + message);
    return ok({{"message", message}, {"timer", ANNOUNCEMENT_FRAMES}});
}

HttpServerReply kick(AdminApiContext& context, const HttpServerRequest&, const Json& body) {
    const std::string user = text_member(body, "user");
    if (user.empty()) {
        return error(400, "Missing user");
    }
    // A player who is not online is no error: the reply is still 200 and only its msg tells the
    // difference, so repeating a kick is harmless.
    if (!is_online(context.client, user)) {
        return ok({{"msg", user + " not online"}});
    }
    kick_player_runtime(context.client, user, "Kicked by admin");
    return ok({{"msg", user + " kicked"}});
}

HttpServerReply ban(AdminApiContext& context, const HttpServerRequest&, const Json& body) {
    const std::string user = text_member(body, "user");
    if (user.empty()) {
        return error(400, "Missing user");
    }
    const std::string reason = text_member(body, "reason", "No reason");
    const std::string admin = text_member(body, "admin", "WebPanel");
    // The ban is stored before the player is kicked. If storing fails, nobody is kicked, and the
    // caller gets a general 500 while the details go to the log.
    try {
        ban_player_db(context.client, user, reason, admin);
    } catch (const std::exception& failure) {
        log_exception("Admin API ban failed", failure);
        return error(500, "Internal Server Error");
    }
    kick_player_runtime(context.client, user, "You are banned");
    return ok({{"msg", user + " banned"}, {"reason", reason}, {"admin", admin}});
}

HttpServerReply restart(AdminApiContext& context, const HttpServerRequest&, const Json&) {
    console_line(context.client, "[WEB] Restart requested");
    // A restart that works does not come back from this call, so the caller sees a reply only on
    // failure. An empty function counts as a failure too.
    if (context.restart) {
        context.restart();
    }
    return error(500, "Restart failed");  // only reached when no new start could be made
}

HttpServerReply shutdown(AdminApiContext& context, const HttpServerRequest&, const Json&) {
    // Only the flag is raised here, so the handler returns normally and its reply can still be
    // sent.
    context.client.shutdown_flag = true;
    console_line(context.client, "[WEB] Shutdown requested");
    return json_reply(200, Json{{"status", "shutting down"}});
}

HttpServerReply online(AdminApiContext& context, const HttpServerRequest&, const Json&) {
    Json players = Json::array();
    context.client.online.online_players.with([&players](const auto& names) {
        for (const std::string& name : names) {
            players.push_back(name);
        }
    });
    // Counted before the move on the next line, which leaves the array without its names.
    const auto count = players.size();
    return ok({{"players", std::move(players)}, {"count", count}});
}

HttpServerReply login(AdminApiContext& context, const HttpServerRequest& request,
                      const Json& body) {
    const std::string user = text_member(body, "user");
    const std::string password = text_member(body, "password");
    if (user.empty() || password.empty()) {
        return error(400, "Missing username or password");
    }
    Client& client = context.client;
    // Asked before the country and credential checks, so an address over its limit gets 429
    // without either of them running. A request lacking a name or password was already turned away
    // above and does not reach the limit.
    if (!context.login_limit.allow(request.remote_address, client.clock.epoch_seconds())) {
        return error(429, "Too many login attempts; try again later");
    }
    const CountryVerdict country = is_country_banned(client, request.remote_address);
    if (country.banned) {
        return json_reply(403, Json{{"status", "banned"},
                                    {"msg", "Players from " + country.country.value_or("") +
                                                " are not allowed"}});
    }
    const CredentialCheck check = check_credentials(client, user, password);
    if (!check.ok) {
        return error(403, check.message);
    }
    // Reached only after the credentials were accepted. From here on the name appears in /online
    // and passes the online test in kick().
    client.online.online_players.with([&user](auto& names) { names.insert(user); });
    return ok({{"msg", check.message}, {"user", user}});
}

// Route is a plain function pointer and cannot carry a text of its own, so the text is a template
// argument and each one makes a separate function. A string literal is not allowed as such an
// argument, which is why the texts below are named arrays.
template <const char* Text>
HttpServerReply pointer(AdminApiContext&, const HttpServerRequest&, const Json&) {
    return error(400, Text);
}

constexpr char SET_RANK_POINTER[] = "Use backend API /api/player/set-rank";
constexpr char RESET_PASSWORD_POINTER[] = "Use backend API /api/player/reset-password";
constexpr char ACCOUNTS_POINTER[] = "Use backend API /api/players";
constexpr char CREATE_ACCOUNT_POINTER[] = "Use backend API /api/player/create";

struct RouteEntry {
    std::string_view method;
    std::string_view path;
    Route route;
};

constexpr std::array<RouteEntry, 11> ROUTES{{
    {"POST", "/announcement", announcement},
    {"POST", "/kick", kick},
    {"POST", "/ban", ban},
    {"POST", "/restart", restart},
    {"POST", "/shutdown", shutdown},
    {"GET", "/online", online},
    {"POST", "/set_rank", pointer<SET_RANK_POINTER>},
    {"POST", "/reset_password", pointer<RESET_PASSWORD_POINTER>},
    {"GET", "/accounts", pointer<ACCOUNTS_POINTER>},
    {"POST", "/create_account", pointer<CREATE_ACCOUNT_POINTER>},
    {"POST", "/login", login},
}};

bool is_ip_literal(const std::string& host) {
    in6_addr v6{};
    in_addr v4{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 ||
           inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

// "application/json", with parameters or not, in any letter case.
bool is_json_content_type(const std::optional<std::string>& value) {
    if (!value) {
        return false;
    }
    // Without a semicolon, find() gives npos and substr() keeps the whole value. "Application/JSON
    // ; charset=utf-8" is cut to "Application/JSON ", then trimmed and lowercased to a match.
    const std::string type = ascii_lowercase(trim(value->substr(0, value->find(';')), " \t"));
    return type == "application/json";
}

// Apart from "*", origins are compared exactly, so an entry must be written as browsers send it:
// lowercase scheme and host, a port only if it is not the default, and no slash at the end.
bool origin_allowed(const AdminApiContext& context, const std::string& origin) {
    return std::any_of(
        context.allowed_origins.begin(), context.allowed_origins.end(),
        [&origin](const std::string& allowed) { return allowed == "*" || allowed == origin; });
}

// A browser asks before a cross-origin POST with a JSON body or a key: an allowed origin is
// told what it may send.
HttpServerReply preflight(const std::string& origin) {
    HttpServerReply reply;
    reply.status = 204;
    // The caller's own origin is returned even when "*" allowed it, so the answer differs between
    // origins and Vary tells caches to keep them apart.
    reply.headers = {{"Access-Control-Allow-Origin", origin},
                     {"Access-Control-Allow-Methods", "GET, POST"},
                     {"Access-Control-Allow-Headers", "Content-Type, X-Api-Key"},
                     {"Vary", "Origin"}};
    return reply;
}

// The key check of the protected paths, then the route by path and method.
HttpServerReply routed(AdminApiContext& context, const HttpServerRequest& request) {
    // Done before the lookup, so a protected path called without the key gets 403 even when the
    // method is wrong too. Both steps compare the whole path: "/ban/" is neither protected nor
    // routed and ends as 404.
    if (is_protected_admin_path(request.path) &&
        !api_key_matches(context.client.deployment.api_key, request.header("x-api-key"))) {
        return error(403, "Unauthorized");
    }
    const RouteEntry* same_path = nullptr;
    for (const RouteEntry& entry : ROUTES) {
        if (entry.path != request.path) {
            continue;
        }
        // Remembered so that a known path with the wrong method becomes 405 instead of 404.
        same_path = &entry;
        // HEAD is answered as GET, as HTTP servers do.
        const bool head_as_get = request.method == "HEAD" && entry.method == "GET";
        if (entry.method == request.method || head_as_get) {
            // A page can send text/plain (or a form) anywhere without asking first; only JSON
            // is read, so such a body never acts.
            if (!request.body.empty() && !is_json_content_type(request.header("content-type"))) {
                return error(415, "Content-Type must be application/json");
            }
            return entry.route(context, request, body_object(request));
        }
    }
    if (same_path == nullptr) {
        return error(404, "Not Found");
    }
    HttpServerReply reply = error(405, "Method Not Allowed");
    // Each path has a single entry in ROUTES, so one method is the full list: GET /kick is
    // answered with "Allow: POST". A second entry for a path would need its method added here.
    reply.headers.emplace_back("Allow", std::string(same_path->method));
    return reply;
}

}  // namespace

bool is_protected_admin_path(const std::string& path) {
    for (std::string_view known : PROTECTED_PATHS) {
        if (path == known) {
            return true;
        }
    }
    return false;
}

bool admin_host_allowed(const std::string& host, const std::string& bound_host,
                        std::uint16_t bound_port) {
    std::string name;
    std::string port;
    // An IPv6 address stands in brackets because it contains colons itself. "[::1]:8080" gives the
    // name "::1" and the port ":8080"; the port keeps its colon in both branches for the
    // comparison below.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos) {
            return false;
        }
        name = host.substr(1, close - 1);
        port = host.substr(close + 1);
    } else {
        const auto colon = host.rfind(':');
        // With no colon, substr() up to npos takes the whole host as the name.
        name = host.substr(0, colon);
        port = colon == std::string::npos ? "" : host.substr(colon);
    }
    // No port named means the scheme's own, 80.
    if ((port.empty() ? std::string(":80") : port) != ":" + std::to_string(bound_port)) {
        return false;
    }
    name = ascii_lowercase(name);
    if (name == "localhost" || name == ascii_lowercase(bound_host)) {
        return true;
    }
    // Bound to every interface, the API is reached at any of the machine's addresses; a name
    // is still refused, since only a name can be rebound to this machine by somebody else.
    const bool every_interface = bound_host == "0.0.0.0" || bound_host == "::";
    return every_interface && is_ip_literal(name);
}

HttpServerReply handle_admin_request(AdminApiContext& context, const HttpServerRequest& request) {
    const auto host = request.header("host");
    // HTTP/1.0 clients may leave out Host; such a request is refused as well.
    if (!host || !admin_host_allowed(*host, context.bound_host, context.bound_port)) {
        return error(403, "Host not allowed");
    }
    const auto origin = request.header("origin");
    if (origin && !origin_allowed(context, *origin)) {
        return error(403, "Cross-origin requests are not allowed");
    }
    // Answered before routing, since a browser's preflight does not carry the key and ROUTES has
    // no OPTIONS entry: routed() would refuse it with 403 or 405.
    if (origin && request.method == "OPTIONS") {
        return preflight(*origin);
    }
    HttpServerReply reply = routed(context, request);
    // Added to error replies as well; without these headers the browser would hide the status and
    // message from the page's script.
    if (origin) {
        reply.headers.emplace_back("Access-Control-Allow-Origin", *origin);
        reply.headers.emplace_back("Vary", "Origin");
    }
    return reply;
}

}  // namespace kelvaro
