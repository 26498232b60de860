#include "admin/admin_api_routes.h"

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

constexpr std::array<std::string_view, 9> PROTECTED_PATHS{
    "/ban",      "/kick",         "/restart",        "/accounts",      "/set_rank",
    "/shutdown", "/announcement", "/create_account", "/reset_password"};

HttpServerReply json_reply(int status, const Json& body) {
    HttpServerReply reply;
    reply.status = status;
    reply.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return reply;
}

HttpServerReply ok(Json fields = Json::object()) {
    Json body{{"status", "ok"}};
    body.update(fields);
    return json_reply(200, body);
}

HttpServerReply error(int status, const std::string& msg) {
    return json_reply(status, Json{{"status", "error"}, {"msg", msg}});
}

// A body that is missing, not JSON or not an object counts as an empty object.
Json body_object(const HttpServerRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    return body.is_object() ? body : Json::object();
}

// A text member; absent, empty or of another type gives `fallback`.
std::string text_member(const Json& body, const char* key, const std::string& fallback = "") {
    const auto it = body.find(key);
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
    if (context.restart) {
        context.restart();
    }
    return error(500, "Restart failed");  // only reached when no new start could be made
}

HttpServerReply shutdown(AdminApiContext& context, const HttpServerRequest&, const Json&) {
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
    client.online.online_players.with([&user](auto& names) { names.insert(user); });
    return ok({{"msg", check.message}, {"user", user}});
}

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

}  // namespace

bool is_protected_admin_path(const std::string& path) {
    for (std::string_view known : PROTECTED_PATHS) {
        if (path == known) {
            return true;
        }
    }
    return false;
}

HttpServerReply handle_admin_request(AdminApiContext& context, const HttpServerRequest& request) {
    if (is_protected_admin_path(request.path) &&
        !api_key_matches(context.client.deployment.api_key, request.header("x-api-key"))) {
        return error(403, "Unauthorized");
    }
    const RouteEntry* same_path = nullptr;
    for (const RouteEntry& entry : ROUTES) {
        if (entry.path != request.path) {
            continue;
        }
        same_path = &entry;
        // HEAD is answered as GET, as HTTP servers do.
        const bool head_as_get = request.method == "HEAD" && entry.method == "GET";
        if (entry.method == request.method || head_as_get) {
            return entry.route(context, request, body_object(request));
        }
    }
    if (same_path == nullptr) {
        return error(404, "Not Found");
    }
    HttpServerReply reply = error(405, "Method Not Allowed");
    reply.headers.emplace_back("Allow", std::string(same_path->method));
    return reply;
}

}  // namespace kelvaro
