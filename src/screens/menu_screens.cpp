/*
 * Registers one drawing function per menu state in the shell's screen table, keyed by GameState;
 * installing again merely replaces the same three entries.
 */
#include "screens/menu_screens.h"

#include "core/client.h"
#include "screens/main_menu.h"
#include "screens/map_select.h"
#include "screens/pause_menu.h"

namespace kelvaro {

void install_menu_screens(Client& client) {
    client.shell.screens[GameState::MENU] = [](Client& c) { draw_main_menu(c); };
    client.shell.screens[GameState::MAP_SELECT] = [](Client& c) { draw_map_select(c); };
    client.shell.screens[GameState::PAUSED] = [](Client& c) { draw_pause_menu(c); };
}

}  // namespace kelvaro
