#include "server/lobbies/lobby_entry.h"

#include <cstdint>

#include "server/accounts/caller_address.h"
#include "server/lobbies/lobby_fields.h"
#include "server/lobbies/lobby_limits.h"
#include "server/lobbies/lobby_password.h"
#include "server/lobbies/lobby_records.h"
#include "server/lobbies/lobby_rules.h"
#include "server/push_action_limit.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t MAP_NAME_MAX = 16;

// The creation form's fields, checked; the password is hashed later, once the request has
// passed the pace limit.
struct CreationForm {
    LobbyBook::NewLobby wanted;
    std::string password;
};

CreationForm creation_form(const Json& payload, const LobbyPlayer& creator) {
    CreationForm form;
    auto& wanted = form.wanted;
    wanted.name =
        lobby_display_name(optional_text(payload, "name", LOBBY_NAME_MAX), creator.username);
    // Read within the 32-bit range so that the cast to int below loses nothing;
    // max_players_problem decides which values this creator's rank may use.
    const auto max_players = optional_integer(payload, "max_players", 4, INT32_MIN, INT32_MAX);
    if (const auto problem = max_players_problem(max_players, creator.rank)) {
        throw PayloadError(*problem);
    }
    wanted.max_players = static_cast<int>(max_players);
    wanted.map = optional_text(payload, "map", MAP_NAME_MAX, "grass");
    if (!is_match_map(wanted.map)) {
        throw PayloadError("Unknown map: " + wanted.map);
    }
    form.password = optional_text(payload, "password", LOBBY_PASSWORD_MAX);
    // The flag only demands a password. A password sent without the flag still makes the lobby
    // private, because LobbyBook goes by whether there is a hash.
    if (optional_flag(payload, "private").value_or(false) && form.password.empty()) {
        throw PayloadError("A private server needs a password");
    }
    return form;
}

Json joined_reply(const char* msg, const Lobby& lobby) {
    // The server id goes in `data` only: a top-level `id` is the request's own.
    return ok_reply({{"msg", msg}, {"data", lobby_record_json(lobby)}});
}

// Null when the password lets the player in; else the refusal. Wrong guesses are counted
// per player and per address, and past their limits nothing is checked at all. The guess is
// counted before the hash and given back when it was right, so checks running at once each
// hold a place of their own and cannot pass the limit together.
std::optional<std::string> password_refusal(LobbyEntryLimits& limits, const Lobby& lobby,
                                            const LobbyPlayer& player, const std::string& address,
                                            const std::string& password, double now) {
    if (password.empty()) {
        return "This server is private: a password is required";
    }
    const std::string player_key = std::to_string(player.id);
    const char* too_many = "Too many wrong passwords; wait a few seconds";
    if (!limits.wrong_passwords.allow(player_key, now)) {
        return too_many;
    }
    if (!limits.wrong_passwords_by_address.allow(address, now)) {
        limits.wrong_passwords.refund(player_key, now);
        return too_many;
    }
    if (lobby_password_matches(lobby.password_hash, password)) {
        limits.wrong_passwords.refund(player_key, now);
        limits.wrong_passwords_by_address.refund(address, now);
        return std::nullopt;
    }
    return "Wrong password";
}

Json create_checked(ServerServices& services, LobbyHall& hall, LobbyIdStore& ids,
                    LobbyEntryLimits& limits, CreationForm& form, const LobbyPlayer& creator) {
    const double now = services.clock.epoch_seconds();
    if (!limits.creations.allow(std::to_string(creator.id), now)) {
        return error_reply("You are creating servers too fast; wait a few seconds");
    }
    if (!form.password.empty()) {
        form.wanted.password_hash = hash_lobby_password(form.password);
    }
    form.wanted.id = ids.next();
    const auto outcome = hall.create(std::move(form.wanted), creator, now);
    if (!outcome.ok()) {
        return error_reply(*outcome.refusal);
    }
    return joined_reply("Server created", *outcome.lobby);
}

Json join_checked(ServerServices& services, LobbyHall& hall, LobbyEntryLimits& limits,
                  const RpcContext& context, const LobbyPlayer& player, std::int64_t id,
                  const std::string& password) {
    const auto lobby = hall.find(id);
    if (!lobby) {
        return error_reply("Unknown server");
    }
    if (lobby->member(player.id)) {
        return joined_reply("Already in this lobby", *lobby);
    }
    // A full server or a kick is told as such, whatever the password.
    if (auto refusal = join_refusal(*lobby, player.id)) {
        return error_reply(*refusal);
    }
    if (lobby->is_private) {
        if (auto refusal =
                password_refusal(limits, *lobby, player, caller_address_key(context.peer_address),
                                 password, services.clock.epoch_seconds())) {
            return error_reply(*refusal);
        }
    }
    const bool password_checked = lobby->is_private;  // it was right, or it returned above
    const auto outcome = hall.join(id, player, password_checked, services.clock.epoch_seconds());
    if (!outcome.ok()) {
        return error_reply(*outcome.refusal);
    }
    return joined_reply("Joined server", *outcome.lobby);
}

}  // namespace

LobbyEntryLimits::LobbyEntryLimits()
    : creations({LOBBY_CREATE_BURST, LOBBY_CREATE_SECONDS}),
      wrong_passwords({LOBBY_WRONG_PASSWORD_BURST, LOBBY_WRONG_PASSWORD_SECONDS}),
      wrong_passwords_by_address(
          {LOBBY_WRONG_PASSWORD_ADDRESS_BURST, LOBBY_WRONG_PASSWORD_ADDRESS_SECONDS}) {}

Json create_server(ServerServices& services, LobbyHall& hall, LobbyIdStore& ids,
                   LobbyEntryLimits& limits, const Json& payload) {
    const LobbyPlayer creator = acting_player(services, payload);
    require_acting_as(payload, "created_by", creator);
    auto form = creation_form(payload, creator);
    return paced_push_action(services, creator.id, [&] {
        return create_checked(services, hall, ids, limits, form, creator);
    });
}

Json join_server(ServerServices& services, LobbyHall& hall, LobbyEntryLimits& limits,
                 const RpcContext& context, const Json& payload) {
    const LobbyPlayer player = acting_player(services, payload);
    const auto id = require_server_id(payload, "id");
    const std::string password = optional_text(payload, "password", LOBBY_JOIN_PASSWORD_MAX);
    return paced_push_action(services, player.id, [&] {
        return join_checked(services, hall, limits, context, player, id, password);
    });
}

}  // namespace kelvaro::server
