/*
 * Resets the account's lists, dialogs, click targets and messages, leaving the loading flags, the
 * pending role end and the static layers alone.
 */
#include "multiplayer/lobby_state.h"

namespace kelvaro {

void LobbyState::forget_account() {
    cached_servers.set(std::nullopt);
    cached_lobby.set(std::nullopt);
    server_row_rects.clear();
    multiplayer_click_rects.clear();
    lobby_button_rects.clear();
    join = JoinDialog{};
    join_message.clear();
    lobby_message.set("");
    create = CreateServerForm{};
}

}  // namespace kelvaro
