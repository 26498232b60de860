/*
 * Turns presses and keys on the server list into joins, list refreshes and password entry. Whether
 * joining_server_id is set decides the route: with it, presses and text go to the dialog alone;
 * without it, presses are tested against the rectangles the drawing code registered. Both routes
 * can end in attempt_join, which leaves its outcome in join_message for the screen to show and
 * enters the lobby on success.
 */
#include "multiplayer/server_list_events.h"

#include "core/client.h"
#include "multiplayer/lobby_cache.h"
#include "multiplayer/lobby_navigation.h"
#include "multiplayer/lobby_requests.h"
#include "multiplayer/lobby_state.h"
#include "multiplayer/server_list_screen.h"
#include "ui/text_entry.h"

namespace kelvaro {

namespace {

constexpr double JOIN_TIMEOUT = 5.0;

bool contains(const SDL_Rect& rect, int x, int y) {
    // The right and bottom edges are outside: a rect with x 10 and w 5 takes x 10 to 14, so two
    // rects that touch never both take a press.
    return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

void open_password_dialog(Client& client, const std::string& server_id) {
    JoinDialog& dialog = client.lobby->join;
    dialog.joining_server_id = server_id;
    dialog.join_active_field = 0;
    dialog.join_password.clear();
    // The dialog drawing compares join_message with this exact text to tell the prompt from a
    // refusal, so both places must change together.
    client.lobby->join_message = "Enter password to join";
    client.lobby->lobby_message.set("");  // why the player came back is old news now
}

void close_password_dialog(Client& client) {
    client.lobby->join.joining_server_id.reset();
    client.lobby->join.join_password.clear();
}

void press_join_button(Client& client, const ServerListing& server) {
    if (!server.id) {
        client.lobby->join_message = "Invalid server id";
        return;
    }
    if (*server.id == client.backend.joined_server_id.get()) {
        enter_lobby(client, *server.id);  // still a member: no password, no request
        return;
    }
    if (server.is_private) {
        open_password_dialog(client, *server.id);
    } else {
        attempt_join(client, *server.id, std::nullopt);
    }
}

void join_with_password(Client& client) {
    // Held as a copy, so the id handed to attempt_join by reference outlives any change to the
    // dialog during the join.
    const auto server_id = client.lobby->join.joining_server_id;
    // A refused join keeps the dialog open with the typed password still in it, ready for another
    // try.
    if (server_id && attempt_join(client, *server_id, client.lobby->join.join_password)) {
        close_password_dialog(client);
    }
}

void press_in_dialog(Client& client, int x, int y) {
    JoinDialog& dialog = client.lobby->join;
    // The dialog is drawn from the screen surface's size, so presses meet the drawn buttons only
    // while the game's width and height equal it.
    const JoinDialogLayout layout = join_dialog_layout(client.game.width, client.game.height);
    if (contains(layout.password_box, x, y)) {
        dialog.join_active_field = 0;
    } else if (contains(layout.join_button, x, y)) {
        join_with_password(client);
    } else if (contains(layout.cancel_button, x, y)) {
        close_password_dialog(client);
        client.lobby->join_message.clear();
    }
}

void mouse_press(Client& client, int x, int y) {
    if (client.lobby->join.joining_server_id) {
        press_in_dialog(client, x, y);  // nothing under the dialog takes the press
        return;
    }
    // Copies: a join empties the caches these were drawn from.
    const std::vector<ServerRowTarget> rows = client.lobby->server_row_rects;
    for (const ServerRowTarget& row : rows) {
        if (contains(row.rect, x, y)) {
            press_join_button(client, row.server);
        }
    }
    const std::vector<MultiplayerClickTarget> targets = client.lobby->multiplayer_click_rects;
    for (const MultiplayerClickTarget& target : targets) {
        if (target.action == "refresh" && contains(target.rect, x, y)) {
            client.lobby->cached_servers.set(std::nullopt);
            fetch_servers_data(client, true);
        }
    }
}

void dialog_key_or_text(Client& client, const SDL_Event& event) {
    JoinDialog& dialog = client.lobby->join;
    if (dialog.join_active_field != 0) {
        return;
    }
    if (edit_text_field(dialog.join_password, event, JOIN_PASSWORD_LIMIT) == TextEntryKey::enter) {
        join_with_password(client);
    }
}

}  // namespace

bool attempt_join(Client& client, const std::string& server_id,
                  const std::optional<std::string>& password) {
    Json fields{{"id", server_id_json(server_id)}};
    // A public server's request has no password key at all, while an empty password from the
    // dialog still goes out as an empty string.
    if (password) {
        fields["password"] = *password;
    }
    client.lobby->lobby_message.set("");  // the join's outcome is what the status line says
    std::optional<Json> reply;
    try {
        reply = send_lobby_request(client, "join_server", std::move(fields), JOIN_TIMEOUT);
    } catch (const std::exception&) {
        reply.reset();  // an error counts as no reply
    }
    if (reply_ok(reply)) {
        client.lobby->join_message = "Joined server";
        enter_lobby(client, server_id);
        return true;
    }
    // The reason given in the reply, when there is one, takes precedence over the fixed text.
    client.lobby->join_message = reply_msg(reply).value_or("Failed to join");
    return false;
}

void handle_multiplayer_event(Client& client, const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        mouse_press(client, event.button.x, event.button.y);
    } else if ((event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT) &&
               client.lobby->join.joining_server_id) {
        dialog_key_or_text(client, event);
    }
}

}  // namespace kelvaro
