#pragma once

#include <SDL_rect.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_colors.h"

namespace kelvaro {

class Client;

enum class MenuAction {
    StartGame,
    Multiplayer,
    Leaderboard,
    Quests,
    Shop,
    RedeemCode,
    Friends,
    MyProfile,
    ChangeColor,
    Settings,
    AboutGame,
    Exit,
};

struct MenuButtonSpec {
    std::string_view label;
    Color color;
    Color hover;
    MenuAction action;
};

struct MenuRow {
    std::string_view section;  // empty for the first row
    std::array<MenuButtonSpec, 3> buttons;
};

// The menu's grid: four rows of three buttons, the last three under a section header.
extern const std::array<MenuRow, 4> MAIN_MENU_ROWS;

// Where the menu puts its pieces in a window of that size (the title's height comes from
// the font). A window tall enough gets the menu's own geometry; a shorter one squeezes the
// gaps, then the buttons' height, so that every button stays clear of the colour preview,
// the sign-out button and the version line; a narrower one narrows the columns.
struct MainMenuLayout {
    int title_top = 0;
    int grid_left = 0;
    int first_row_top = 0;
    std::array<std::array<SDL_Rect, 3>, 4> buttons{};
    std::array<int, 4> header_tops{};  // where each section header is drawn (row 0 has none)
    SDL_Rect panel{};
    SDL_Rect sign_out{};
    // The announcement strip's width (the poll card's too) and its wrapped lines, and the
    // card's place and room.
    int strip_width = 0;
    std::vector<std::string> announcement;
    int poll_top = 0;
    int poll_max_height = 0;
};
MainMenuLayout main_menu_layout(Client& client);

// Draws the menu, acts on its buttons and presents the frame.
void draw_main_menu(Client& client);

// What a button does when it fires (also used by the keyboard-free tests).
void run_menu_action(Client& client, MenuAction action);

// Clears the logged-in account and returns to the login screen; nothing is saved or sent.
void menu_sign_out(Client& client);

}  // namespace kelvaro
