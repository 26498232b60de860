#include "screens/map_select.h"

#include <algorithm>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "ui/light_backdrop.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

// The position in this table is the card's place in the grid. `map` is the name handed to
// start_map, while the label and description are only displayed.
const std::array<MapCard, 12> MAP_CARDS{{
    {"Grass", "grass", Color(64, 170, 110), Color(94, 198, 138), "Classic field"},
    {"Desert", "desert", Color(210, 156, 64), Color(235, 188, 100), "Wide warm dunes"},
    {"Zombie", "zombie", Color(76, 130, 82), Color(112, 166, 116), "Undead pressure"},
    {"Snow", "snow", Color(140, 170, 210), Color(175, 200, 230), "Frozen tundra"},
    {"Lava", "lava", Color(190, 70, 30), Color(235, 120, 50), "Molten danger zone"},
    {"Forest", "forest", Color(54, 96, 50), Color(88, 140, 78), "Dense overgrowth"},
    {"Cyber", "cyber", Color(40, 38, 70), Color(80, 230, 255), "Neon night city"},
    {"Beach", "beach", Color(240, 200, 130), Color(255, 225, 170), "Sun and surf"},
    {"Swamp", "swamp", Color(74, 90, 58), Color(110, 126, 80), "Murky wetlands"},
    {"Cave", "cave", Color(70, 64, 84), Color(110, 100, 130), "Echoing depths"},
    {"Space", "space", Color(40, 36, 70), Color(140, 100, 255), "Zero-gravity void"},
    {"Autumn", "autumn", Color(150, 92, 48), Color(210, 140, 80), "Falling leaves"},
}};

namespace {

constexpr int CARD_WIDTH = 220;
constexpr int CARD_HEIGHT = 150;
constexpr int CARD_GAP = 20;
constexpr int CARDS_PER_ROW = 4;
constexpr int CARD_MIN_WIDTH = 150;
constexpr int CARD_MIN_HEIGHT = 112;  // still holds the band, the name and the description
constexpr int CARD_MIN_GAP = 10;
constexpr int SIDE_MARGIN = 10;
constexpr int GRID_MIN_TOP = 136;      // under the subtitle
constexpr int BACK_BUTTON_ROOM = 100;  // Back to Menu's 50 px at height - 92, and a gap
const Color TITLE_COLOR{24, 35, 52};

void centered(UiFonts& fonts, SDL_Surface* s, std::string_view text, int center_x, int top,
              int size, Color color, bool bold = false) {
    gfx::SurfacePtr image = fonts.render_text(text, size, color, bold);
    gfx::blit(s, image.get(), center_x - image->w / 2, top);
}

// Only arrays and objects are counted; a null, text or number gives 0.
std::size_t cached_event_count(const Json& events) {
    return events.is_array() || events.is_object() ? events.size() : 0;
}

}  // namespace

SDL_Rect map_card_rect(int width, int height, std::size_t index) {
    // The cards keep their size where the window has room, and give way where it has not:
    // narrower to stay inside the window's sides, lower and closer to stay clear of the title
    // above and Back to Menu below (a 900 x 700 window cut the outer columns off and put the
    // button over the last row's text).
    const int rows = static_cast<int>((MAP_CARDS.size() + CARDS_PER_ROW - 1) / CARDS_PER_ROW);
    const int card_width =
        std::max(CARD_MIN_WIDTH,
                 std::min(CARD_WIDTH, (width - 2 * SIDE_MARGIN - (CARDS_PER_ROW - 1) * CARD_GAP) /
                                          CARDS_PER_ROW));
    const int grid_width = CARDS_PER_ROW * card_width + (CARDS_PER_ROW - 1) * CARD_GAP;
    const int left = width / 2 - grid_width / 2;
    const int natural_top = height / 2 - 190;
    const int top = std::max(natural_top, GRID_MIN_TOP);
    const int bottom_limit = height - BACK_BUTTON_ROOM;
    int card_height = CARD_HEIGHT;
    int gap = CARD_GAP;
    if (top + rows * card_height + (rows - 1) * gap > bottom_limit) {
        gap = CARD_MIN_GAP;
        card_height = std::max(CARD_MIN_HEIGHT, (bottom_limit - top - (rows - 1) * gap) / rows);
    }
    const int column = static_cast<int>(index % CARDS_PER_ROW);
    const int row = static_cast<int>(index / CARDS_PER_ROW);
    return SDL_Rect{left + column * (card_width + CARD_GAP), top + row * (card_height + gap),
                    card_width, card_height};
}

void start_map(Client& client, const std::string& map_name) {
    begin_single_player_run(client, map_name);
}

SDL_Rect map_select_back_button(int width, int height) {
    return SDL_Rect{width / 2 - 130, height - 92, 260, 50};
}

void draw_map_select(Client& client) {
    SDL_Surface* s = client.display.screen;
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    UiFonts& fonts = *client.fonts;
    UiInput& input = client.ui_input;
    const int width = client.game.width;
    const int height = client.game.height;
    // The press that opened this screen must not pick a map.
    const auto now = static_cast<std::int64_t>(client.clock.ticks_ms());
    const bool accept_clicks = now - client.menu.map_menu_open_time >= MAP_MENU_COOLDOWN;

    // The backdrop and the titles depend only on the window size: drawn once, then copied.
    StaticLayer& layer = client.menu.map_static;
    if (layer.fits(s)) {
        layer.restore(s);
    } else {
        const std::array<SoftCircle, 3> circles{{
            {{100, 120}, 160, Color(255, 200, 90, 42)},
            {{width - 120, 160}, 190, Color(70, 130, 255, 34)},
            {{width / 2, height + 30}, 260, Color(60, 160, 120, 24)},
        }};
        draw_light_backdrop(s, circles);
        centered(fonts, s, "Choose Map", width / 2, 54, 52, TITLE_COLOR, true);
        centered(fonts, s, "Pick the arena for your next run", width / 2, 112, 18,
                 Color(70, 86, 105));
        layer = StaticLayer{s->w, s->h, gfx::copy_surface(s)};
    }

    for (std::size_t i = 0; i < MAP_CARDS.size(); ++i) {
        const MapCard& card = MAP_CARDS[i];
        const SDL_Rect r = map_card_rect(width, height, i);
        const bool hovered = input.hovered(r);
        draw_panel(s, r, Color(250, 253, 255), hovered ? card.hover_border : WHITE, hovered ? 3 : 2,
                   20, true);
        gfx::draw_rect(s, SDL_Rect{r.x + 14, r.y + 14, r.w - 28, 44}, card.band, 0, 14);
        centered(fonts, s, card.label, r.x + r.w / 2, r.y + 68, 22, TITLE_COLOR, true);
        centered(fonts, s, card.description, r.x + r.w / 2, r.y + std::min(98, r.h - 16), 13,
                 Color(90, 104, 124));
        // Asked whether or not clicks count yet, so the gamepad's focus knows every card.
        const bool pressed = input.take_press(r);
        if (pressed && accept_clicks && client.game.game_state == GameState::MAP_SELECT) {
            start_map(client, std::string(card.map));
        }
    }

    UiWindow window = client.ui_window();
    const SDL_Rect back = map_select_back_button(width, height);
    if (draw_button(window, "Back to Menu", back.x, back.y, back.w, back.h, Color(105, 116, 135),
                    Color(130, 142, 165)) &&
        client.game.game_state == GameState::MAP_SELECT) {
        // The held button would otherwise press the menu button under it.
        if (go_to_menu(client)) {
            client.ui_input.block_clicks_for(250);
        }
    }

    const MapEventState& events = client.game.map_events;
    const auto cached = events.map_events_cache.find(client.game.current_map);
    if (cached != events.map_events_cache.end()) {
        draw_pill(fonts, s, SDL_Rect{40, height - 46, 220, 28}, Color(70, 130, 255),
                  "Events loaded: " + std::to_string(cached_event_count(cached->second)), WHITE);
    }
    present_frame(client);
}

}  // namespace kelvaro
