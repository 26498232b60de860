#include "screens/main_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "backend/login.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "services/shop_prices.h"
#include "ui/light_backdrop.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"
#include "ui/ui_window.h"

namespace kelvaro {

// Layout and drawing walk this table by index, and MainMenuLayout's arrays have the same four by
// three shape, so a new row or column means changing both types in the header. The first colour of
// a button is its normal one, the second its hover one. An empty section name makes
// main_menu_layout reserve no header space above that row.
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
constexpr int GRID_WIDTH = 734;
constexpr int ROW_HEIGHT = 50;
constexpr int ROW_GAP = 34;
constexpr int HEADER_GAP = 12;     // between a section header and its row
constexpr int TITLE_TO_GRID = 64;  // from the title's bottom to the first row
constexpr int PANEL_HEIGHT = 560;
constexpr int PANEL_PADDING = 20;  // the panel's edge above the first row
// How far a window too small for the grid may squeeze it.
constexpr int MIN_ROW_GAP = 10;
constexpr int MIN_HEADER_GAP = 4;
constexpr int MIN_TITLE_TOP = 84;   // clear of a one-line announcement strip
constexpr int STRIP_TOP = 12;       // the announcement strip, or the poll card without one
constexpr int BAND_GAP = 10;        // between the strip, the card and the title
constexpr int MIN_ROW_HEIGHT = 36;  // still holds the 28 px label
constexpr int MIN_COLUMN_GAP = 10;
constexpr int MIN_COLUMN_WIDTH = 180;
constexpr int SIDE_MARGIN = 20;
// The colour preview and the sign-out button end here; the grid keeps this far from them.
constexpr int PREVIEW_RIGHT = 248;
constexpr int FOOTER_MARGIN = 8;
const Color TITLE_COLOR{24, 35, 52};
const Color SUBTITLE_COLOR{70, 86, 105};
const Color SECTION_COLOR{130, 142, 165};

// Signed milliseconds from the client's clock. draw_map_select reads the same clock, so the
// opening time stored by start_game can be subtracted from its own reading.
std::int64_t now_ms(const Client& client) {
    return static_cast<std::int64_t>(client.clock.ticks_ms());
}

// Whether a player out of rounds can get more: the shop is in this build and the player can
// pay for a pack of this weapon's ammunition.
bool can_restock(const Client& client, const std::string& weapon) {
    if (!client.shell.screens.contains(GameState::SHOP)) {
        return false;
    }
    // A weapon without a pack price of its own is judged by the cheapest pack on sale. Coins equal
    // to the price are enough.
    const std::int64_t price = ammo_pack_price(weapon).value_or(cheapest_ammo_pack_price());
    return client.online.coins.coins() >= price;
}

void start_game(Client& client) {
    WeaponState& weapons = client.game.weapons;
    const std::string& weapon = weapons.current_weapon;
    // Any weapon with rounds will do. A player who cannot restock still plays: every run
    // start refills the magazines, so the free Pistol magazine of each run earns the coins
    // for the next pack.
    if (every_owned_weapon_empty(weapons) && can_restock(client, weapon)) {
        client.game.banner.show("Out of " + weapon + " ammo! Visit the Shop to restock.", 120);
        client.menu.banner_on_menu = true;
        return;
    }
    client.game.game_state = GameState::MAP_SELECT;
    client.menu.map_menu_open_time = now_ms(client);
}

// The shared banner, while the menu set it: centred over the subtitle, counted down in
// menu frames.
void draw_menu_banner(Client& client, SDL_Surface* s, const MainMenuLayout& layout) {
    if (!client.menu.banner_on_menu) {
        return;
    }
    const std::string text = client.game.banner.message();
    if (text.empty()) {
        client.menu.banner_on_menu = false;
        return;
    }
    UiFonts& fonts = *client.fonts;
    gfx::SurfacePtr image = fonts.render_text(text, 24, RED);
    // Starts 4 px below the title, measured with the same 54 bold font the title is drawn in.
    const int top = layout.title_top + fonts.get_font(54, true).height() + 4;
    const SDL_Rect box{s->w / 2 - image->w / 2 - 14, top, image->w + 28, image->h + 8};
    gfx::draw_rect(s, box, Color(255, 240, 240), 0, 10);
    gfx::draw_rect(s, box, Color(220, 90, 90), 1, 10);
    gfx::blit(s, image.get(), box.x + 14, box.y + 4);
    // Ticked after drawing, so the message is shown before its count drops. It is then read again,
    // and the flag falls in the same frame in which the text runs out.
    client.game.banner.tick();
    client.menu.banner_on_menu = !client.game.banner.message().empty();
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
    client.ports.local->recolor_player_sprite(current);
    client.menu.color_change_cooldown = now_ms(client) + COLOR_CHANGE_COOLDOWN;
}

// Stands in for draw_button while the colour cooldown runs. It only paints and reads no input, so
// the button cannot fire.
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
    // Without a sprite the frame below is still drawn, empty.
    if (sprite) {
        gfx::blit(s, sprite.get(), 50, height - 120);
    }
    // Surrounds the 64 px sprite with 3 px on each side: 47 + 3 = 50 on the left, and 50 + 64 + 3
    // = 117 = 47 + 70 on the right.
    gfx::draw_rect(s, SDL_Rect{47, height - 123, 70, 70}, BLACK, 3);
}

void draw_sign_out(Client& client, SDL_Surface* s, const SDL_Rect& rect) {
    UiInput& input = client.ui_input;
    const bool hovered = input.hovered(rect);
    gfx::draw_rect(s, rect, hovered ? Color(200, 60, 60) : Color(160, 50, 50), 0, 8);
    gfx::draw_rect(s, rect, Color(230, 100, 100), 2, 8);
    gfx::SurfacePtr label = client.fonts->render_text("Sign Out", 17, WHITE, true);
    gfx::blit(s, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
    if (input.take_press(rect)) {
        menu_sign_out(client);
    }
}

// The announcement's lines as the strip shows them (collapsed), none without a text.
std::vector<std::string> announcement_lines(Client& client, int width) {
    const std::string text = client.online.menu_announcement_text.get();
    if (text.empty()) {
        return {};
    }
    std::vector<std::string> lines = wrap_text(text, client.fonts->get_font(16), width - 28);
    if (lines.size() > static_cast<std::size_t>(MENU_ANNOUNCEMENT_COLLAPSED_LINES)) {
        lines.resize(static_cast<std::size_t>(MENU_ANNOUNCEMENT_COLLAPSED_LINES));
    }
    return lines;
}

// The strip's height, 0 without a text.
int announcement_height(const std::vector<std::string>& lines) {
    return lines.empty() ? 0 : 40 + 22 * static_cast<int>(lines.size());
}

// The announcement strip, with the lines the layout wrapped.
void draw_announcement(Client& client, SDL_Surface* s, const MainMenuLayout& layout) {
    const std::vector<std::string>& lines = layout.announcement;
    if (lines.empty()) {
        return;
    }
    UiFonts& fonts = *client.fonts;
    const SDL_Rect box{40, STRIP_TOP, layout.strip_width, announcement_height(lines)};
    gfx::draw_rect(s, box, Color(255, 250, 210), 0, 14);
    gfx::draw_rect(s, box, Color(200, 170, 30), 2, 14);
    draw_text(fonts, s, "Announcement", box.x + 14, box.y + 10, 18, Color(80, 50, 0), true);
    int y = box.y + 38;
    for (const std::string& line : lines) {
        draw_text(fonts, s, line, box.x + 14, y, 16, Color(60, 40, 0));
        y += 22;
    }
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
    // The panel must come before the subtitle. With the gap under the title squeezed to its
    // minimum, the panel's top edge lies 8 px above the subtitle's bottom, so the reverse order
    // would paint over the text.
    draw_panel(s, layout.panel, Color(250, 253, 255), WHITE, 2, 24, true);
    gfx::SurfacePtr subtitle = fonts.render_text("Choose your next drop", 18, SUBTITLE_COLOR);
    gfx::blit(s, subtitle.get(), width / 2 - subtitle->w / 2, layout.title_top + title->h + 10);
    // Starts at 1 because the first row has no section name.
    for (std::size_t row = 1; row < MAIN_MENU_ROWS.size(); ++row) {
        draw_text(fonts, s, ascii_uppercase(MAIN_MENU_ROWS[row].section), layout.grid_left,
                  layout.header_tops[row], 15, SECTION_COLOR, true);
    }
}

}  // namespace

namespace {

// The vertical pieces of the grid that give way when the window is too short for them.
struct GridSpacing {
    int title_top = 0;
    int title_to_grid = TITLE_TO_GRID;
    int row_gap = ROW_GAP;
    int header_gap = HEADER_GAP;
    int row_height = ROW_HEIGHT;
};

// Font heights in pixels for the title, subtitle and section headers. main_menu_layout must
// measure them at the sizes and weights draw_menu_static_parts draws with, or the computed gaps no
// longer match the text.
struct GridFonts {
    int title = 0;
    int subtitle = 0;
    int header = 0;
};

// The bottom edge of the last button row. Headers and row gaps count only between rows, so three
// times for four rows. With a title top of 200, a title height of 60, a header height of 18 and
// the default gaps: 200 + 60 + 64 + 4 * 50 + 3 * (34 + 18 + 12) = 716.
int grid_bottom(const GridSpacing& g, const GridFonts& f) {
    const int rows = static_cast<int>(MAIN_MENU_ROWS.size());
    return g.title_top + f.title + g.title_to_grid + rows * g.row_height +
           (rows - 1) * (g.row_gap + f.header + g.header_gap);
}

// Takes up to `excess` pixels out of the gaps, each giving up the same share of what it can
// spare, so a short window keeps the menu's proportions.
int min_title_to_grid(const GridFonts& f) {
    return 10 + f.subtitle + 12;  // the subtitle sits in this gap
}

// The grid from the title's top to the last row's bottom with every gap and row at its least.
int least_grid_extent(const GridFonts& f) {
    const int rows = static_cast<int>(MAIN_MENU_ROWS.size());
    return f.title + min_title_to_grid(f) + rows * MIN_ROW_HEIGHT +
           (rows - 1) * (MIN_ROW_GAP + f.header + MIN_HEADER_GAP);
}

void shrink_gaps(GridSpacing& g, const GridFonts& f, int natural_title_top, int min_title_top,
                 int excess) {
    const int gaps = static_cast<int>(MAIN_MENU_ROWS.size()) - 1;
    const int least_title_to_grid = min_title_to_grid(f);
    const int spare_row = (ROW_GAP - MIN_ROW_GAP) * gaps;
    const int spare_header = (HEADER_GAP - MIN_HEADER_GAP) * gaps;
    const int spare_title = std::max(0, TITLE_TO_GRID - least_title_to_grid);
    const int spare_top = natural_title_top - min_title_top;
    const int spare = spare_row + spare_header + spare_title + spare_top;
    if (spare <= 0 || excess <= 0) {
        return;
    }
    const double share = std::min(1.0, static_cast<double>(excess) / spare);
    const auto take = [share](int room) { return static_cast<int>(std::ceil(room * share)); };
    g.row_gap = ROW_GAP - std::min(ROW_GAP - MIN_ROW_GAP, take(ROW_GAP - MIN_ROW_GAP));
    g.header_gap =
        HEADER_GAP - std::min(HEADER_GAP - MIN_HEADER_GAP, take(HEADER_GAP - MIN_HEADER_GAP));
    g.title_to_grid = TITLE_TO_GRID - std::min(spare_title, take(spare_title));
    g.title_top = natural_title_top - std::min(spare_top, take(spare_top));
}

// The lowest row the grid may reach: above the colour preview and sign-out button when the
// grid reaches over them, above the version line when it reaches over that.
int grid_floor(Client& client, int grid_left, int grid_right) {
    const int width = client.game.width;
    const int height = client.game.height;
    // The limit is 248 + 8 = 256. A full-width grid starts at width / 2 - 367, so it reaches over
    // the preview in windows narrower than 1246 px. The 150 below is the height at which the "Your
    // Color" line starts.
    if (grid_left < PREVIEW_RIGHT + FOOTER_MARGIN) {
        return height - 150 - FOOTER_MARGIN;
    }
    const int version_width =
        client.fonts->get_font(16).text_width("Version " + std::string(GAME_VERSION));
    if (grid_right > width - 20 - version_width - FOOTER_MARGIN) {
        return height - 30 - FOOTER_MARGIN;
    }
    return height - FOOTER_MARGIN;
}

}  // namespace

MainMenuLayout main_menu_layout(Client& client) {
    const int width = client.game.width;
    const int height = client.game.height;
    const GridFonts fonts{client.fonts->get_font(54, true).height(),
                          client.fonts->get_font(18).height(),
                          client.fonts->get_font(15, true).height()};
    // A window narrower than the grid gets narrower columns and gaps, never below a width
    // that holds the longest label.
    int column_width = COLUMN_WIDTH;
    int column_step = COLUMN_STEP;
    const int room = width - 2 * SIDE_MARGIN;
    if (room < GRID_WIDTH) {
        const int gap = std::max(MIN_COLUMN_GAP, (COLUMN_STEP - COLUMN_WIDTH) * room / GRID_WIDTH);
        column_width = std::max(MIN_COLUMN_WIDTH, (room - 2 * gap) / 3);
        column_step = column_width + gap;
    }
    const int grid_width = 2 * column_step + column_width;

    MainMenuLayout layout;
    layout.grid_left = width / 2 - grid_width / 2;
    // A squeezed grid keeps the panel's 20 px of padding inside the floor.
    const int floor = grid_floor(client, layout.grid_left, layout.grid_left + grid_width);
    const int grid_floor_line = floor - PANEL_PADDING;

    // The announcement strip and the poll card sit above the title, never over the grid: the
    // title moves down below them, and the card shows no more rows than leave the grid room.
    layout.strip_width = std::max(400, width - 80);
    layout.announcement = announcement_lines(client, layout.strip_width);
    const int strip = announcement_height(layout.announcement);
    layout.poll_top = strip > 0 ? STRIP_TOP + strip + BAND_GAP : STRIP_TOP;
    const int band_limit = grid_floor_line - least_grid_extent(fonts) - BAND_GAP;
    layout.poll_max_height = std::max(0, band_limit - layout.poll_top);
    int band_bottom = strip > 0 ? STRIP_TOP + strip : 0;
    if (auto& stats = client.menu.ports.stats) {
        const int card =
            stats->poll_card_height(client, layout.strip_width, layout.poll_max_height);
        if (card > 0) {
            band_bottom = layout.poll_top + card;
        }
    }
    const int below_band = band_bottom > 0 ? band_bottom + BAND_GAP : 0;
    const int natural_title_top = std::max(height / 4, below_band);
    const int min_title_top = std::max(std::min(natural_title_top, MIN_TITLE_TOP), below_band);

    GridSpacing g;
    g.title_top = natural_title_top;
    const bool fits = grid_bottom(g, fonts) <= floor;
    if (!fits) {
        shrink_gaps(g, fonts, natural_title_top, min_title_top,
                    grid_bottom(g, fonts) - grid_floor_line);
        const int rows = static_cast<int>(MAIN_MENU_ROWS.size());
        const int excess = grid_bottom(g, fonts) - grid_floor_line;
        if (excess > 0) {
            g.row_height = std::max(MIN_ROW_HEIGHT, ROW_HEIGHT - (excess + rows - 1) / rows);
        }
    }
    layout.title_top = g.title_top;
    layout.first_row_top = g.title_top + fonts.title + g.title_to_grid;
    int pen = layout.first_row_top;
    for (std::size_t row = 0; row < MAIN_MENU_ROWS.size(); ++row) {
        const int top =
            MAIN_MENU_ROWS[row].section.empty() ? pen : pen + fonts.header + g.header_gap;
        layout.header_tops[row] = pen;
        for (std::size_t column = 0; column < 3; ++column) {
            layout.buttons[row][column] =
                SDL_Rect{layout.grid_left + column_step * static_cast<int>(column), top,
                         column_width, g.row_height};
        }
        pen = top + g.row_height + g.row_gap;
    }
    const int panel_top = layout.first_row_top - PANEL_PADDING;
    int panel_height = PANEL_HEIGHT;
    if (!fits) {
        // The panel stops where the grid has to stop, but always frames the whole grid.
        const int grid_end = layout.buttons.back()[0].y + g.row_height;
        panel_height = std::max(grid_end + PANEL_PADDING, floor) - panel_top;
    }
    layout.panel = SDL_Rect{layout.grid_left - 30, panel_top, grid_width + 60, panel_height};
    layout.sign_out = SDL_Rect{128, height - 110, 120, 40};
    return layout;
}

void menu_sign_out(Client& client) {
    // First, while the account is still known: the session forgets it everywhere.
    if (auto& account = client.menu.ports.account) {
        account->clear_account(client);
    }
    client.backend.nickname.set("");
    client.game.wave.score = 0;
    client.game.wave.level = 1;
    client.game.wave.summer_coins = 0;
    LocalProgress& progress = client.startup.progress;
    progress.coins = 0;
    progress.owned_hats.clear();
    progress.equipped_hat.reset();
    clear_account_hats(client.hats);
    if (auto& friends = client.menu.ports.friends) {
        friends->invalidate_friend_caches(client);
    }
    client.game.game_state = GameState::LOGIN;
    client.ui_input.block_clicks_for(400);
}

void run_menu_action(Client& client, MenuAction action) {
    MenuPorts& ports = client.menu.ports;
    GameSession& game = client.game;
    switch (action) {
        case MenuAction::StartGame:
            start_game(client);
            break;
        case MenuAction::Multiplayer:
            if (ports.server_list) {
                ports.server_list->clear_server_list_cache(client);
            }
            game.game_state = GameState::MULTIPLAYER;
            break;
        case MenuAction::Leaderboard:
            if (ports.stats) {
                ports.stats->clear_leaderboard_cache(client);
            }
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
            if (ports.redeem) {
                client.menu.redeem = RedeemDialog{true, "", "", BLACK};
            }
            client.ui_input.block_clicks_for(250);
            break;
        case MenuAction::Friends:
            if (ports.friends) {
                ports.friends->refresh_friend_data(client);
            }
            game.game_state = GameState::FRIENDS;
            break;
        case MenuAction::MyProfile:
            if (ports.friends) {
                std::string name = client.backend.nickname.get();
                if (name.empty()) {
                    name = client.online.current_player_data.with(
                        [](const Json& record) { return text_field(record, "username"); });
                }
                ports.friends->open_profile(client, name);
            } else {
                game.game_state = GameState::PROFILE;
            }
            break;
        case MenuAction::ChangeColor:
            change_color(client);
            break;
        case MenuAction::Settings:
            client.ports.online->load_player_settings();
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

namespace {

// The grid, the banner, the colour preview, Sign Out, the announcement and the poll card.
void draw_menu_body(Client& client, SDL_Surface* s, const MainMenuLayout& layout) {
    UiFonts& fonts = *client.fonts;
    UiWindow window = client.ui_window();
    const int width = client.game.width;
    const int height = client.game.height;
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
    if (client.game.game_state != GameState::MENU) {
        client.menu.banner_on_menu = false;
    }
    draw_menu_banner(client, s, layout);

    draw_color_preview(client, s, height);
    draw_sign_out(client, s, layout.sign_out);

    if (client.backend.backend_available) {
        if (auto& account = client.menu.ports.account) {
            account->load_menu_announcement(client);
        }
    }
    draw_announcement(client, s, layout);

    gfx::SurfacePtr version =
        fonts.render_text("Version " + std::string(GAME_VERSION), 16, Color(100, 100, 100));
    gfx::blit(s, version.get(), width - 20 - version->w, height - 30);

    if (auto& stats = client.menu.ports.stats) {
        stats->draw_poll_card(client, 40, layout.poll_top, layout.strip_width,
                              layout.poll_max_height);
    }
}

}  // namespace

void draw_main_menu(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    UiFonts& fonts = *client.fonts;
    const MainMenuLayout layout = main_menu_layout(client);
    // Everything up to the buttons depends only on the window size: drawn once, then copied.
    StaticLayer& layer = client.menu.menu_static;
    if (layer.fits(s, layout.title_top)) {
        layer.restore(s);
    } else {
        draw_menu_static_parts(fonts, s, layout);
        layer = StaticLayer{s->w, s->h, gfx::copy_surface(s), layout.title_top};
    }

    auto& redeem = client.menu.ports.redeem;
    const bool dialog_open = redeem && client.menu.redeem.redeem_modal_open;
    {
        CoveredByModal under_dialog(client.ui_input, dialog_open);
        draw_menu_body(client, s, layout);
    }
    if (redeem && client.menu.redeem.redeem_modal_open) {
        redeem->draw_redeem_dialog(client);
    }
    present_frame(client);
}

}  // namespace kelvaro
