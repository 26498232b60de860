/*
 * Verifies and creates accounts, copies an account's record into the running game and clears it
 * again at sign-out. A login has two steps: attempt_login checks the credentials and stores the
 * record in current_player_data, then one of the complete_login functions takes nickname, coins,
 * weapons and the rest from there. The two completions treat missing fields differently, but both
 * finish in finish_login, which ends at the main menu. sign_out puts the same values back to their
 * starting state, so the next login does not inherit them.
 */
#include "online/login_service.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "backend/login.h"
#include "backend/uuid.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "online/availability_screens.h"
#include "online/availability_service.h"
#include "online/player_settings_sync.h"
#include "platform/client_logging.h"
#include "platform/settings_helpers.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// A typed nickname loses spaces, tabs and line breaks at either end.
std::string trimmed_nickname(const std::string& typed) {
    // Spaces inside the name stay: " Ann Lee " becomes "Ann Lee".
    return trim(typed, " \t\r\n");
}

// Accepts a number in whatever form the record holds it: 12, 12.9 and "12" all give 12. A missing
// field, null, a boolean or unreadable text gives no value, which leaves the choice of a default
// to the caller.
std::optional<std::int64_t> int_field(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) {
        return std::nullopt;
    }
    const Json& value = record[key];
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Outside the int64 range (or not finite) the conversion is undefined: absent then.
        const double number = value.get<double>();
        // The limit lies a little below the largest int64, about 9.22e18, so whatever passes can
        // be converted.
        if (!std::isfinite(number) || std::fabs(number) >= 9e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_string()) {
        try {
            // stoll throws when the text does not start with a number or the number is out of
            // range; the empty handler then falls through to the absent result. Text after the
            // digits is ignored, so "7 pts" gives 7.
            return std::stoll(value.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Items that are not strings are skipped, and a value that is not an array gives an empty list.
// Callers rely on this to pass null for a missing field.
std::vector<std::string> text_list(const Json& value) {
    std::vector<std::string> list;
    if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_string()) {
                list.push_back(item.get<std::string>());
            }
        }
    }
    return list;
}

// The record's hats replace the current ones; a missing field keeps the current value, a
// null or empty list is no hats.
void take_record_hats(HatWardrobe& hats, const Json& record) {
    if (!record.is_object()) {
        return;
    }
    if (record.contains("owned_hats")) {
        hats.owned_hats = text_list(record["owned_hats"]);
    }
    if (record.contains("equipped_hat")) {
        const Json& hat = record["equipped_hat"];
        if (hat.is_string() && !hat.get<std::string>().empty()) {
            hats.equipped_hat = hat.get<std::string>();
        } else {
            hats.equipped_hat.reset();
        }
    }
}

// The ban's texts are stored before the state changes, so they are in place once BANNED is the
// current state.
void show_ban(Client& client, const std::string& reason, const std::string& admin,
              const std::string& expires) {
    client.online.ban.set(BanScreenState{reason, admin, expires});
    client.game.game_state = GameState::BANNED;
}

// Steps shared by both ways once the record's values are in: hats, the join event, the
// online list, the summer bonus, a balance refresh and the main menu.
void finish_login(Client& client, const Json& record, const std::string& nickname) {
    // Taken over before the login bonus is granted, so the record's amount cannot overwrite a
    // change the bonus makes.
    if (const auto summer = int_field(record, "summer_coins")) {
        client.game.wave.summer_coins = *summer;
    }
    take_record_hats(client.hats, record);
    client.ports.summer->grant_login_bonus();
    client.shell.staff->send_client_event("Player Joined: " + nickname);
    client.online.online_players.with([&nickname](auto& names) { names.insert(nickname); });
    client.online.coins.sync_coins_balance();
    // Comes last, so the menu opens with hats, coins and the online list already updated.
    go_to_menu(client);
}

}  // namespace

// The nickname comes from the client and not from the record. It is set by the complete_login
// functions, so a payload built between attempt_login and those still carries the earlier one.
Json player_auth_payload(const Client& client, const Json& extra) {
    return _player_auth_payload(client.backend.nickname.get(),
                                client.online.current_player_data.get(), extra);
}

// Returns whether the login succeeded and the message for it. Success only stores the record; the
// caller must then run one of the complete_login functions to apply it. The call blocks during its
// requests and may stay in the server screen until the player leaves that.
std::pair<bool, std::string> attempt_login(Client& client, const std::string& username,
                                           const std::string& password) {
    if (username.empty() || password.empty()) {
        return {false, "Username and password required"};
    }
    if (!client.backend.backend_available || !client.online.addresses.enabled) {
        return {false, "\U0001F4BB Backend server is unavailable. Cannot authenticate accounts."};
    }
    try {
        // The availability flag tested above comes from an earlier check, so the server is asked
        // afresh before the password is sent.
        if (!check_server_status(client)) {
            show_server_screen(client);
            return {false, "Server unavailable"};
        }
        // Drawn before the request because nothing in this function redraws the window while the
        // request blocks.
        show_loading_screen(client, "Authenticating...");
        std::optional<Json> reply;
        // The inner handler gives a failed request its own message, while the outer one catches
        // the rest. A request that returns without a reply does not throw; the empty optional goes
        // on to interpret_verify_reply.
        try {
            reply = ws_request(client.online.addresses, "player_verify",
                               Json{{"username", username},
                                    {"password", password},
                                    {"hwid", get_hwid(client.online.working_dir)}},
                               5.0);
        } catch (const std::exception& error) {
            std::cout << "Backend WS error: " << error.what() << std::endl;
            return {false, "Cannot contact backend"};
        }
        const LoginReply result = interpret_verify_reply(reply, client.clock.epoch_seconds());
        switch (result.kind) {
            case LoginReplyKind::Ok:
                client.online.current_player_data.set(result.player);
                std::cout << "Logged in successfully: " << username << std::endl;
                _try_identify_persistent_ws(client);
                return {true, result.message};
            case LoginReplyKind::Banned:
                // The result is false as for a wrong password, but the game state is now BANNED,
                // so a caller must not set it back to the login screen.
                show_ban(client, result.ban_reason, result.ban_admin, result.ban_expires);
                return {false, result.message};
            default:
                return {false, result.message};
        }
    } catch (const std::exception& error) {
        log_exception("Login failed", error);
        return {false, "Cannot connect to server. Try again later."};
    }
}

// Creates the account and nothing more: no record is stored and no state changes, so the player
// still has to log in. Unlike attempt_login it relies on the availability flag alone and makes no
// fresh server check.
std::pair<bool, std::string> create_player_db_entry(Client& client, const std::string& username,
                                                    const std::string& password) {
    if (username.empty() || password.empty()) {
        return {false, "Username and password required"};
    }
    if (!client.backend.backend_available || !client.online.addresses.enabled) {
        return {false, "\U0001F4BB Backend server unavailable. Cannot create accounts."};
    }
    try {
        show_loading_screen(client, "Creating account...");
        std::optional<Json> reply;
        try {
            reply = ws_request(client.online.addresses, "player_create",
                               Json{{"username", username},
                                    {"password", password},
                                    {"hwid", get_hwid(client.online.working_dir)}},
                               5.0);
        } catch (const std::exception& error) {
            std::cout << "Backend WS error: " << error.what() << std::endl;
            return {false, "Cannot connect to server. Try again later."};
        }
        auto result = interpret_create_reply(reply);
        if (result.first) {
            std::cout << "Account created: " << username << std::endl;
        }
        // A refusal is an ordinary result here, and its message is passed on as it came.
        return result;
    } catch (const std::exception& error) {
        log_exception("Account creation failed", error);
        return {false, "Cannot connect to server. Try again later."};
    }
}

namespace {

// The name as the account record spells it ("dora" for one typed "DORA"): lobbies, matches
// and the server compare names exactly. The typed name only when the record has none.
std::string account_nickname(const Client& client) {
    const std::string stored = text_field(client.online.current_player_data.get(), "username");
    return stored.empty() ? trimmed_nickname(client.online.login.login_username) : stored;
}

// The record's weapons, the Pistol always among them and first when the record lacked it.
std::vector<std::string> owned_weapons_of(const Json& record) {
    // A missing field is passed on as null, which text_list turns into an empty list, so such an
    // account ends up with just the Pistol. A record with only "Rifle" gives "Pistol", "Rifle";
    // one that already lists the Pistol keeps its order.
    auto weapons =
        text_list(record.is_object() && record.contains("owned_weapons") ? record["owned_weapons"]
                                                                         : Json(nullptr));
    if (std::find(weapons.begin(), weapons.end(), "Pistol") == weapons.end()) {
        weapons.insert(weapons.begin(), "Pistol");
    }
    return weapons;
}

}  // namespace

// Expects the record left by a successful attempt_login. Each field it reads has a default (blue,
// level 1, score 0, no coins), so a sparse record resets these values and does not keep those of
// the session before.
void complete_login_by_enter(Client& client) {
    const std::string nickname = account_nickname(client);
    client.backend.nickname.set(nickname);
    const Json record = client.online.current_player_data.get();
    const std::string color = text_field(record, "color");
    client.game.current_color = color.empty() ? "blue" : color;
    client.game.wave.level = static_cast<int>(int_field(record, "level").value_or(1));
    client.game.wave.score = int_field(record, "score").value_or(0);
    client.online.coins.set_coins(int_field(record, "coins").value_or(0));
    client.game.weapons.owned_weapons = owned_weapons_of(record);
    // Needs current_color to be set already, so it follows the colour lines above.
    client.ports.local->recolor_player_sprite(client.game.current_color);
    finish_login(client, record, nickname);
}

// Differs from the Enter path in that a missing colour, level or score keeps the current value. A
// record with level 5 and no score sets the level and leaves the score alone. Coins and weapons
// are replaced in any case.
void complete_login_by_button(Client& client) {
    const std::string nickname = account_nickname(client);
    client.backend.nickname.set(nickname);
    Json record = client.online.current_player_data.get();
    // Anything but an object becomes an empty one, so the lookups below simply find their fields
    // absent.
    if (!record.is_object()) {
        record = Json::object();
    }
    const std::string color = text_field(record, "color");
    if (!color.empty()) {
        client.game.current_color = color;
    }
    if (const auto level = int_field(record, "level")) {
        client.game.wave.level = static_cast<int>(*level);
    }
    // A score of 0 is treated like a missing one and does not replace the current score.
    if (const auto score = int_field(record, "score"); score && *score != 0) {
        client.game.wave.score = *score;
    }
    client.online.coins.set_coins(int_field(record, "coins").value_or(0));
    client.game.weapons.owned_weapons = owned_weapons_of(record);
    // The type is tested first because get<bool> throws on anything but a boolean. A banned
    // account returns before finish_login, so it gets no bonus, no join event, no entry in the
    // online list and no menu.
    if (record.contains("banned") && record["banned"].is_boolean() &&
        record["banned"].get<bool>()) {
        show_ban(client, text_field(record, "ban_reason"), text_field(record, "ban_admin"),
                 format_ban_expiry(
                     record.contains("ban_expires") ? record["ban_expires"] : Json(nullptr),
                     client.clock.epoch_seconds()));
        return;
    }
    client.ports.local->recolor_player_sprite(client.game.current_color);
    finish_login(client, record, nickname);
}

// Ties the open push channel to the account. It does nothing while the channel is closed, while
// name or token is missing, or when the channel is already identified under this name, so it can
// be called again whenever one of these may have changed.
void _try_identify_persistent_ws(Client& client) {
    PushChannel& push = client.online.push;
    if (!push.is_open()) {
        return;
    }
    const std::string username = client.backend.nickname.get();
    const std::string token = client.online.token();
    if (username.empty() || token.empty() || push.identified_username.get() == username) {
        return;
    }
    const Json envelope{{"id", make_uuid_v4()},
                        {"type", "identify"},
                        {"payload", {{"username", username}, {"token", token}}}};
    // The replace handler swaps invalid UTF-8 for a substitute character, where dump would
    // otherwise throw. The name is noted only after a successful send, so a failed one is tried
    // again on the next call.
    if (push.send_text(envelope.dump(-1, ' ', false, Json::error_handler_t::replace))) {
        push.identified_username.set(username);
    }
}

void sign_out(Client& client) {
    // Read before the nickname is cleared below, because it is the key for removing the player
    // from the online list.
    const std::string leaving = client.backend.nickname.get();
    if (!leaving.empty()) {
        client.online.online_players.with([&leaving](auto& names) { names.erase(leaving); });
    }
    client.backend.nickname.set("");
    client.backend.joined_server_id.set("");
    client.forget_account();
    client.play_screen.chat_messages.clear();
    client.online.push.chat_messages.clear();
    // The settings a new account finds are the defaults (with this machine's file choices),
    // until its own arrive.
    apply_player_settings(client,
                          normalize_settings_state(Json::object(), client.config, Json::object()));
    client.settings.settings_message.clear();
    // With an empty record account_nickname falls back to the typed name, and no field of the old
    // account can be read again.
    client.online.current_player_data.set(Json::object());
    // These resets matter for the button login, which keeps the current level and score when the
    // new record lacks them.
    client.game.wave.score = 0;
    client.game.wave.level = 1;
    client.online.coins.set_coins(0);
    client.game.wave.summer_coins = 0;
    clear_account_hats(client.hats);
    // The next player at this screen must not find the last password or its "success".
    LoginScreenState& login = client.online.login;
    // The typed username is not cleared, only the password and the message.
    login.login_password.clear();
    login.login_message.clear();
    login.login_active_field = 0;
    client.login_message_timer = 0;
    client.game.game_state = GameState::LOGIN;
}

}  // namespace kelvaro
