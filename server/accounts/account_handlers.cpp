#include "server/accounts/account_handlers.h"

#include "server/accounts/player_records.h"
#include "server/accounts/session_check.h"
#include "server/accounts/username_rules.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t LOOKUP_NAME_MAX = 64;
constexpr const char* BAD_LOGIN = "Invalid username or password";

Json player_create(ServerServices& services, const Json& payload) {
    const std::string username = require_text(payload, "username", LOOKUP_NAME_MAX);
    if (const auto problem = username_problem(username)) {
        return error_reply(*problem);
    }
    const std::string password = require_text(payload, "password", PASSWORD_MAX);
    const std::string hwid = optional_text(payload, "hwid", HWID_MAX);
    if (services.players.find(username)) {
        return error_reply("Username already exists");
    }
    const std::string hash = services.hasher.hash(password);
    if (!services.players.create(username, hash, hwid, services.clock.epoch_seconds())) {
        return error_reply("Username already exists");  // created meanwhile by another request
    }
    return ok_reply({{"msg", "Account created"}});
}

Json player_verify(ServerServices& services, const Json& payload) {
    const std::string username = require_text(payload, "username", LOOKUP_NAME_MAX);
    const std::string password = require_text(payload, "password", PASSWORD_MAX);
    const std::string hwid = optional_text(payload, "hwid", HWID_MAX);
    auto player = services.players.find(username);
    if (!player) {
        services.hasher.verify_dummy(password);
        return error_reply(BAD_LOGIN);
    }
    if (!services.hasher.verify(player->password_hash, password)) {
        return error_reply(BAD_LOGIN);
    }
    const double now = services.clock.epoch_seconds();
    if (player->banned) {
        if (player->ban_expires && *player->ban_expires <= now) {
            services.players.unban(player->username);
            player->banned = false;
            player->ban_reason.clear();
            player->ban_admin.clear();
            player->ban_expires.reset();
        } else {
            Json reply = Json::object();
            reply["status"] = "banned";
            reply["msg"] = "Account banned";
            reply["ban_reason"] = player->ban_reason;
            reply["ban_admin"] = player->ban_admin;
            reply["ban_expires"] = ban_expiry_json(*player);
            return reply;
        }
    }
    services.sessions.expire(now);
    const std::string token = services.sessions.open(player->id, now);
    services.players.record_login(player->id, hwid, now);
    return ok_reply({{"msg", "Login success"}, {"player", player_record_json(*player, token)}});
}

Json get_player(ServerServices& services, const Json& payload) {
    const std::string username = require_text(payload, "username", LOOKUP_NAME_MAX);
    const auto player = services.players.find(username);
    if (!player) {
        return error_reply("Player not found");
    }
    return ok_reply({{"player", public_player_json(*player)}});
}

Json get_players_public(ServerServices& services, const Json& payload) {
    const auto limit = optional_limit(payload, "limit", MAX_LIST_LIMIT);
    Json players = Json::array();
    for (const auto& player : services.players.list_by_score(static_cast<int>(limit))) {
        players.push_back(public_player_json(player));
    }
    return ok_reply({{"players", std::move(players)}});
}

Json load_settings(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    return ok_reply({{"settings", services.players.load_settings(player_id)}});
}

Json save_settings(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const auto settings = payload.find("settings");
    if (settings == payload.end() || !settings->is_object()) {
        throw PayloadError("settings must be an object");
    }
    if (!json_depth_within(*settings, SETTINGS_MAX_DEPTH)) {
        throw PayloadError("settings are nested too deeply");
    }
    std::string text = settings->dump();
    if (text.size() > SETTINGS_MAX_BYTES) {
        throw PayloadError("settings too large (at most " + std::to_string(SETTINGS_MAX_BYTES) +
                           " bytes)");
    }
    services.players.save_settings(player_id, text);
    return ok_reply({{"msg", "Settings saved"}});
}

}  // namespace

void add_account_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    auto bind = [&services](Json (*fn)(ServerServices&, const Json&)) {
        return [&services, fn](const RpcContext&, const Json& payload) {
            return fn(services, payload);
        };
    };
    dispatcher.add("player_create", bind(player_create), RpcLane::Slow);
    dispatcher.add("player_verify", bind(player_verify), RpcLane::Slow);
    dispatcher.add("get_player", bind(get_player));
    dispatcher.add("get_players_public", bind(get_players_public));
    dispatcher.add("load_settings", bind(load_settings));
    dispatcher.add("save_settings", bind(save_settings));
}

}  // namespace kelvaro::server
