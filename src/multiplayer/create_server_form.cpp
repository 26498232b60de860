/*
 * Takes the mouse and keyboard input of the form that creates a server, and submits it. All state
 * lives in `client.lobby->create`, so `client.lobby` must exist before any of this runs. A click
 * or Tab sets the active field, and that field alone decides where later keys and text go.
 * Submitting sends the fields as one request and leaves the outcome in the form's message; when
 * the reply carries a usable id, the player goes on into the new server's lobby.
 */
#include "multiplayer/create_server_form.h"

#include "core/client.h"
#include "gfx/utf8.h"
#include "multiplayer/create_server_screen.h"
#include "multiplayer/lobby_navigation.h"
#include "multiplayer/lobby_requests.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"
#include "ui/text_entry.h"

namespace kelvaro {

namespace {

constexpr double CREATE_TIMEOUT = 5.0;
constexpr double JOIN_AFTER_CREATE_TIMEOUT = 4.0;

// The right and bottom edges are outside: a box at x 10 with width 5 takes 10 to 14, so boxes that
// touch do not both claim a point.
bool contains(const SDL_Rect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// The map has no place in the Tab order, since it is changed by clicking and takes no keys.
CreateServerField next_field(CreateServerField field) {
    switch (field) {
        case CreateServerField::name:
            return CreateServerField::max_players;
        case CreateServerField::max_players:
            return CreateServerField::password;
        case CreateServerField::password:
            return CreateServerField::name;
    }
    return CreateServerField::name;
}

// The field holds a number, not text, so there is no digit to delete: Backspace sets it back to 2.
void type_max_players(Client& client, const SDL_Event& event) {
    int& value = client.lobby->create.create_server_max_players;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_BACKSPACE) {
        value = 2;
        return;
    }
    // Digits are taken from text events only; the key press that comes with the same digit is
    // ignored here, so it does not count twice.
    if (event.type != SDL_TEXTINPUT) {
        return;
    }
    const bool unlimited = current_player_can_unlimited_server(client);
    for (const gfx::Utf8Char& c : gfx::decode_utf8(event.text.text)) {
        if (c.code >= U'0' && c.code <= U'9') {
            // The current value is not passed in, so each digit replaces the number instead of
            // extending it, and the last digit of an event decides.
            value = max_players_after_digit(static_cast<int>(c.code - U'0'), unlimited);
        }
    }
}

void key_or_text(Client& client, const SDL_Event& event) {
    CreateServerForm& form = client.lobby->create;
    // Tab is handled before the active field sees the event, whichever field that is.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_TAB) {
        form.create_server_active_field = next_field(form.create_server_active_field);
        return;
    }
    switch (form.create_server_active_field) {
        case CreateServerField::name:
            edit_text_field(form.create_server_name, event, SERVER_NAME_LIMIT);
            break;
        case CreateServerField::password:
            edit_text_field(form.create_server_password, event, SERVER_PASSWORD_LIMIT);
            break;
        case CreateServerField::max_players:
            type_max_players(client, event);
            break;
    }
}

void cycle_map(Client& client) {
    CreateServerForm& form = client.lobby->create;
    const auto now = static_cast<std::int64_t>(client.clock.ticks_ms());
    // Despite its name the field holds a point in time, not a duration: clicks before it are
    // ignored, and a click exactly at it counts.
    if (now < form.create_server_map_cycle_cooldown) {
        return;
    }
    form.create_server_map = next_map_in_cycle(form.create_server_map);
    form.create_server_map_cycle_cooldown = now + MAP_CYCLE_COOLDOWN_MS;
}

void mouse_press(Client& client, int x, int y) {
    // The layout is worked out anew for each press, so the boxes follow the current window size. A
    // press outside them leaves the focus as it was, and so does one on the map box.
    const CreateServerLayout layout = create_server_layout(client.game.width, client.game.height);
    CreateServerField& focus = client.lobby->create.create_server_active_field;
    if (contains(layout.name_box, x, y)) {
        focus = CreateServerField::name;
    } else if (contains(layout.max_players_box, x, y)) {
        focus = CreateServerField::max_players;
    } else if (contains(layout.password_box, x, y)) {
        focus = CreateServerField::password;
    } else if (contains(layout.map_box, x, y)) {
        cycle_map(client);
    }
}

// The new server's id: `id` inside `data`, else the top-level `id`.
std::optional<std::string> created_server_id(const Json& reply) {
    const auto data = reply.find("data");
    if (data != reply.end() && data->is_object() && data->contains("id")) {
        // An id here that cannot be used does not end the search; the top-level one is still
        // tried.
        if (auto id = server_id_text((*data)["id"])) {
            return id;
        }
    }
    const auto id = reply.find("id");
    return id == reply.end() ? std::nullopt : server_id_text(*id);
}

// The join's reply is not looked at and its exceptions are swallowed, so the lobby is entered even
// when the request is refused or fails.
void enter_created_server(Client& client, const std::string& server_id) {
    try {
        send_lobby_request(client, "join_server", Json{{"id", server_id_json(server_id)}},
                           JOIN_AFTER_CREATE_TIMEOUT);
    } catch (const std::exception&) {
        // The creator is in its lobby already; this join only makes sure of it.
    }
    enter_lobby(client, server_id);
}

}  // namespace

bool current_player_can_unlimited_server(Client& client) {
    return rank_allows_unlimited_server(client.online.account_rank());
}

// Other mouse buttons and event types are ignored.
void handle_create_server_event(Client& client, const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        mouse_press(client, event.button.x, event.button.y);
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT) {
        key_or_text(client, event);
    }
}

void create_server_from_form(Client& client) {
    CreateServerForm& form = client.lobby->create;
    // The rank is asked again at sending instead of being remembered from typing, so the limit
    // follows the rank held now.
    const int max_players = max_players_to_send(form.create_server_max_players,
                                                current_player_can_unlimited_server(client));
    // Privacy has no switch of its own: an empty password makes the server public, any other text
    // makes it private.
    const Json fields{{"name", form.create_server_name},
                      {"max_players", max_players},
                      {"private", !form.create_server_password.empty()},
                      {"password", form.create_server_password},
                      {"map", form.create_server_map},
                      {"created_by", lobby_nickname(client)}};
    std::optional<Json> reply;
    try {
        reply = send_lobby_request(client, "create_server", fields, CREATE_TIMEOUT);
    } catch (const std::exception&) {
        reply.reset();  // an error counts as no reply
    }
    // This test must come before `*reply` is read below; it covers both a missing reply and an
    // exception.
    if (!reply) {
        form.create_server_message = "Failed to create server";
        return;
    }
    if (!reply_ok(reply)) {
        // A refusal without a message sets empty text, which also clears what an earlier attempt
        // left there.
        form.create_server_message = reply_msg(reply).value_or("");
        return;
    }
    form.create_server_message = "Server created successfully";
    // Without a usable id the player stays on the form, with the success message showing.
    if (const auto server_id = created_server_id(*reply)) {
        enter_created_server(client, *server_id);
    }
}

}  // namespace kelvaro
