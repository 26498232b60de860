#include "screens/main_menu.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "ui/light_backdrop.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"
#include "ui/ui_window.h"

namespace kelvaro {

const std::array<MenuRow, 4> MAIN_MENU_ROWS{{
    {"",
     {{{"Start Game", GREEN, Color(0, 200, 0), MenuAction::StartGame},
       {"Multiplayer", Color(70, 130, 255), Color(100, 160, 255), MenuAction::Multiplayer},
       {"Leaderboard", Color(255, 150, 0), Color(255, 180, 50), MenuAction::Leaderboard}}}},
    {"Progress",
     {{{"Quests", Color(180, 130, 40), Color(210, 160, 60), MenuAction::Quests},
       {"Shop", Color(200, 160, 30), Color(230, 190, 60), MenuAction::Shop},
       {"Redeem Code", Color(120, 80, 200), Color(150, 110, 230), MenuAction::RedeemCode}}}},
    {"Social",
     {{{"Friends", Color(60, 160, 120), Color(90, 190, 150), MenuAction::Friends},
       {"My Profile", Color(90, 120, 210), Color(120, 150, 240), MenuAction::MyProfile},
       {"Change Color", Color(100, 150, 200), Color(150, 200, 250), MenuAction::ChangeColor}}}},
    {"System",
     {{{"Settings", Color(200, 150, 50), Color(220, 170, 70), MenuAction::Settings},
       {"About Game", Color(100, 100, 255), Color(150, 150, 200), MenuAction::AboutGame},
       {"Exit", Color(200, 50, 50), Color(255, 100, 100), MenuAction::Exit}}}},
}};

namespace {

constexpr int COLUMN_WIDTH = 230;
constexpr int COLUMN_STEP = 252;  // width + 22 px gap
constexpr int ROW_HEIGHT = 50;
constexpr int ROW_GAP = 34;
const Color TITLE_COLOR{24, 35, 52};
const Color SUBTITLE_COLOR{70, 86, 105};
const Color SECTION_COLOR{130, 142, 165};

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::int64_t now_ms(const Client& client) {
    return static_cast<std::int64_t>(client.clock.ticks_ms());
}

void start_game(Client& client) {
    WeaponState& weapons = client.game.weapons;
    const std::string& weapon = weapons.current_weapon;
    const auto spec = std::find_if(WEAPONS.begin(), WEAPONS.end(),
                                   [&](const WeaponConfig& w) { return w.name == weapon; });
    const bool infinite = spec != WEAPONS.end() && spec->infinite_ammo;
    // A weapon missing from either map has never been through a run start, which fills its
    // magazine and gives it a starting reserve: a new player must be able to play.
    const auto mag = weapons.ammo_in_mag.find(weapon);
    const auto reserve = weapons.ammo_reserve.find(weapon);
    const bool never_filled =
        mag == weapons.ammo_in_mag.end() || reserve == weapons.ammo_reserve.end();
    if (!infinite && !never_filled) {
        if (mag->second + reserve->second <= 0) {
            client.game.banner.show("Out of " + weapon + " ammo! Visit the Shop to restock.", 120);
            return;
        }
    }
    client.game.game_state = GameState::MAP_SELECT;
    client.menu.map_menu_open_time = now_ms(client);
}

void change_color(Client& client) {
    if (now_ms(client) < client.menu.color_change_cooldown) {
        return;
    }
    std::string& current = client.game.current_color;
    std::size_t next = 0;
    for (std::size_t i = 0; i < color_map.size(); ++i) {
        if (color_map[i].name == current) {
            next = (i + 1) % color_map.size();
            break;
        }
    }
    current = std::string(color_map[next].name);
    if (client.hooks.recolor_player_sprite) {
        client.hooks.recolor_player_sprite(current);
    }
    client.menu.color_change_cooldown = now_ms(client) + COLOR_CHANGE_COOLDOWN;
}

void call(Client& client, const std::function<void(Client&)>& hook) {
    if (hook) {
        hook(client);
    }
}

void draw_disabled_color_button(UiFonts& fonts, SDL_Surface* s, const SDL_Rect& rect) {
    gfx::draw_rect(s, rect, Color(180, 180, 180), 0, 8);
    gfx::draw_rect(s, rect, BLACK, 2, 8);
    gfx::SurfacePtr label = fonts.render_text("Change Color", 20, Color(100, 100, 100), true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
}

void draw_color_preview(Client& client, SDL_Surface* s, int height) {
    UiFonts& fonts = *client.fonts;
    draw_text(fonts, s, "Your Color: " + client.game.current_color, 50, height - 150, 20, BLACK);
    gfx::SurfacePtr sprite =
        get_scaled_player_sprite(client.sprites, player_color(client.game.current_color), 64);
    if (sprite) {
        gfx::blit(s, sprite.get(), 50, height - 120);
    }
    gfx::draw_rect(s, SDL_Rect{47, height - 123, 70, 70}, BLACK, 3);
}

void draw_sign_out(Client& client, SDL_Surface* s, const SDL_Rect& rect) {
    const UiInput& input = client.ui_input;
    const bool hovered = input.hovered(rect);
    gfx::draw_rect(s, rect, hovered ? Color(200, 60, 60) : Color(160, 50, 50), 0, 8);
    gfx::draw_rect(s, rect, Color(230, 100, 100), 2, 8);
    gfx::SurfacePtr label = client.fonts->render_text("Sign Out", 17, WHITE, true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
    if (hovered && input.left_down && !input.clicks_blocked()) {
        menu_sign_out(client);
    }
}

// The announcement strip; returns its bottom edge, or nothing when there is no text.
std::optional<int> draw_announcement(Client& client, SDL_Surface* s, int width) {
    const std::string text = client.online.menu_announcement_text.get();
    if (text.empty()) {
        return std::nullopt;
    }
    UiFonts& fonts = *client.fonts;
    std::vector<std::string> lines = wrap_text(text, fonts.get_font(16), width - 28);
    if (lines.size() > static_cast<std::size_t>(MENU_ANNOUNCEMENT_COLLAPSED_LINES)) {
        lines.resize(static_cast<std::size_t>(MENU_ANNOUNCEMENT_COLLAPSED_LINES));
    }
    const SDL_Rect box{40, 12, width, 40 + 22 * static_cast<int>(lines.size())};
    gfx::draw_rect(s, box, Color(255, 250, 210), 0, 14);
    gfx::draw_rect(s, box, Color(200, 170, 30), 2, 14);
    draw_text(fonts, s, "Announcement", box.x + 14, box.y + 10, 18, Color(80, 50, 0), true);
    int y = box.y + 38;
    for (const std::string& line : lines) {
        draw_text(fonts, s, line, box.x + 14, y, 16, Color(60, 40, 0));
        y += 22;
    }
    return box.y + box.h;
}

// Backdrop, title, panel, subtitle and the section headers, in their drawing order.
void draw_menu_static_parts(UiFonts& fonts, SDL_Surface* s, const MainMenuLayout& layout) {
    const int width = s->w;
    const int height = s->h;
    const std::array<SoftCircle, 3> circles{{
        {{90, 100}, 150, Color(255, 200, 90, 45)},
        {{width - 110, 150}, 180, Color(70, 130, 255, 35)},
        {{width / 2, height - 80}, 260, Color(60, 160, 120, 22)},
    }};
    draw_light_backdrop(s, circles);
    gfx::SurfacePtr title = fonts.render_text("Kelvaro 2D", 54, TITLE_COLOR, true);
    gfx::blit(s, title.get(), width / 2 - title->w / 2, layout.title_top);
    draw_panel(s, layout.panel, Color(250, 253, 255), WHITE, 2, 24, true);
    gfx::SurfacePtr subtitle = fonts.render_text("Choose your next drop", 18, SUBTITLE_COLOR);
    gfx::blit(s, subtitle.get(), width / 2 - subtitle->w / 2, layout.title_top + title->h + 10);
    for (std::size_t row = 1; row < MAIN_MENU_ROWS.size(); ++row) {
        // The header sits where the pen stood after the previous row.
        const int pen = layout.buttons[row - 1][0].y + ROW_HEIGHT + ROW_GAP;
        draw_text(fonts, s, upper(MAIN_MENU_ROWS[row].section), layout.grid_left, pen, 15,
                  SECTION_COLOR, true);
    }
}

}  // namespace

MainMenuLayout main_menu_layout(Client& client) {
    const int width = client.game.width;
    const int height = client.game.height;
    MainMenuLayout layout;
    layout.title_top = height / 4;
    const int title_height = client.fonts->get_font(54, true).height();
    layout.grid_left = width / 2 - 367;
    layout.first_row_top = layout.title_top + title_height + 64;
    layout.panel = SDL_Rect{layout.grid_left - 30, layout.first_row_top - 20, 794, 560};
    const int header_height = client.fonts->get_font(15, true).height();
    int pen = layout.first_row_top;
    for (std::size_t row = 0; row < MAIN_MENU_ROWS.size(); ++row) {
        const int top = MAIN_MENU_ROWS[row].section.empty() ? pen : pen + header_height + 12;
        for (std::size_t column = 0; column < 3; ++column) {
            layout.buttons[row][column] =
                SDL_Rect{layout.grid_left + COLUMN_STEP * static_cast<int>(column), top,
                         COLUMN_WIDTH, ROW_HEIGHT};
        }
        pen = top + ROW_HEIGHT + ROW_GAP;
    }
    layout.sign_out = SDL_Rect{128, height - 110, 120, 40};
    return layout;
}

void menu_sign_out(Client& client) {
    client.backend.nickname.set("");
    client.game.wave.score = 0;
    client.game.wave.level = 1;
    client.game.wave.summer_coins = 0;
    LocalProgress& progress = client.startup.progress;
    progress.coins = 0;
    progress.owned_hats.clear();
    progress.equipped_hat.reset();
    call(client, client.menu.hooks.clear_account);
    client.game.game_state = GameState::LOGIN;
    client.ui_input.block_clicks_for(400);
}

void run_menu_action(Client& client, MenuAction action) {
    MenuHooks& hooks = client.menu.hooks;
    GameSession& game = client.game;
    switch (action) {
        case MenuAction::StartGame:
            start_game(client);
            break;
        case MenuAction::Multiplayer:
            call(client, hooks.clear_server_list_cache);
            game.game_state = GameState::MULTIPLAYER;
            break;
        case MenuAction::Leaderboard:
            call(client, hooks.clear_leaderboard_cache);
            game.game_state = GameState::LEADERBOARD;
            break;
        case MenuAction::Quests:
            game.game_state = GameState::QUESTS;
            break;
        case MenuAction::Shop:
            game.game_state = GameState::SHOP;
            break;
        case MenuAction::RedeemCode:
            // Without the shop's dialog there is nothing to open: an invisible dialog would
            // swallow every key.
            if (hooks.draw_redeem_dialog) {
                client.menu.redeem = RedeemDialog{true, "", "", BLACK};
            }
            client.ui_input.block_clicks_for(250);
            break;
        case MenuAction::Friends:
            call(client, hooks.refresh_friend_data);
            game.game_state = GameState::FRIENDS;
            break;
        case MenuAction::MyProfile:
            if (hooks.open_profile) {
                hooks.open_profile(client, client.backend.nickname.get());
            } else {
                game.game_state = GameState::PROFILE;
            }
            break;
        case MenuAction::ChangeColor:
            change_color(client);
            break;
        case MenuAction::Settings:
            if (client.hooks.load_player_settings) {
                client.hooks.load_player_settings();
            }
            game.game_state = GameState::SETTINGS;
            break;
        case MenuAction::AboutGame:
            game.game_state = GameState::INFO;
            break;
        case MenuAction::Exit:
            request_exit(client);
            break;
    }
}

void draw_main_menu(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    UiFonts& fonts = *client.fonts;
    UiWindow window = client.ui_window();
    const int width = client.game.width;
    const int height = client.game.height;
    const MainMenuLayout layout = main_menu_layout(client);
    // Everything up to the buttons depends only on the window size: drawn once, then copied.
    StaticLayer& layer = client.menu.menu_static;
    if (layer.fits(s)) {
        layer.restore(s);
    } else {
        draw_menu_static_parts(fonts, s, layout);
        layer = StaticLayer{s->w, s->h, gfx::copy_surface(s)};
    }

    const bool color_cooling = now_ms(client) < client.menu.color_change_cooldown;
    std::optional<MenuAction> fired;
    for (std::size_t row = 0; row < MAIN_MENU_ROWS.size(); ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const MenuButtonSpec& button = MAIN_MENU_ROWS[row].buttons[column];
            const SDL_Rect& r = layout.buttons[row][column];
            if (button.action == MenuAction::ChangeColor && color_cooling) {
                draw_disabled_color_button(fonts, s, r);
            } else if (draw_button(window, button.label, r.x, r.y, r.w, r.h, button.color,
                                   button.hover) &&
                       !fired) {
                fired = button.action;
            }
        }
    }
    // Acted on after the grid is drawn, so a screen change never leaves half a grid.
    if (fired) {
        run_menu_action(client, *fired);
    }

    draw_color_preview(client, s, height);
    draw_sign_out(client, s, layout.sign_out);

    const int strip_width = std::max(400, width - 80);
    if (client.backend.backend_available) {
        call(client, client.menu.hooks.load_menu_announcement);
    }
    const std::optional<int> strip_bottom = draw_announcement(client, s, strip_width);

    gfx::SurfacePtr version =
        fonts.render_text("Version " + std::string(GAME_VERSION), 16, Color(100, 100, 100));
    gfx::blit(s, version.get(), width - 20 - version->w, height - 30);

    if (client.menu.hooks.draw_poll_card) {
        client.menu.hooks.draw_poll_card(client, 40, strip_bottom ? *strip_bottom + 10 : 12,
                                         strip_width);
    }
    if (client.menu.redeem.redeem_modal_open && client.menu.hooks.draw_redeem_dialog) {
        client.menu.hooks.draw_redeem_dialog(client);
    }
    present_frame(client);
}

}  // namespace kelvaro
