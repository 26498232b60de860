#pragma once

namespace kelvaro {

class Client;

// One frame of the SETTINGS screen: backdrop, tabs, the active tab's content, the save
// message and the PREV / SAVE / NEXT / BACK row; acts on its presses and presents the frame.
void draw_settings_screen(Client& client);

// SAVE: the settings to the backend and the About Me text, the volumes applied, the display
// choices into settings/account.json, and the restart prompt when the fullscreen choice
// could not be written.
void save_settings_from_screen(Client& client);

// BACK or Escape: to the main menu; a key rebinding still waiting for its key is dropped, so
// the next visit does not rebind on the first key pressed.
void leave_settings_screen(Client& client);

}  // namespace kelvaro
