// Draws the sprites and the toolkit onto one light-screen backdrop and saves it as a PNG.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx/compositing.h"
#include "gfx/transform.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/power_up_sprite.h"
#include "ui/sprite_assets.h"
#include "ui/theme_helpers.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"
#include "ui/ui_window.h"

namespace {

using namespace kelvaro;

// The drawing code below uses fixed coordinates chosen for this size. The lowest panel ends at y =
// 870 and the veil at x = 1240, so a smaller sheet would clip them.
constexpr int SHEET_WIDTH = 1280;
constexpr int SHEET_HEIGHT = 900;

// Nearest scaling keeps the pixel edges hard. The sprite is only borrowed for the call, so callers
// can pass `.get()` of a temporary, which lives until the end of the full statement.
void draw_scaled(SDL_Surface* target, SDL_Surface* sprite, int x, int y, int size) {
    gfx::SurfacePtr big = gfx::scale_nearest(sprite, size, size);
    gfx::blit(target, big.get(), x, y);
}

void section_title(UiFonts& fonts, SDL_Surface* s, const std::string& text, int x, int y) {
    draw_text(fonts, s, text, x, y, 20, LIGHT_TITLE_TEXT, true);
}

// Takes the centre and not the left edge, so callers add half the drawn size: x + 32 under a 64 px
// sprite, x + 24 under a 48 px one.
void caption(UiFonts& fonts, SDL_Surface* s, const std::string& text, int center_x, int y) {
    draw_centered_text(fonts, s, text, center_x, y, 12, LIGHT_SECONDARY_TEXT);
}

void draw_sprites(UiFonts& fonts, SDL_Surface* s, SpriteAssets& assets) {
    section_title(fonts, s, "Players (64 px)", 40, 110);
    int x = 40;
    // Each step of 84 is the 64 px sprite plus a 20 px gap, so the row grows to the right with the
    // number of colours.
    for (const NamedColor& entry : color_map) {
        gfx::blit(s, get_scaled_player_sprite(assets, entry.color, 64).get(), x, 140);
        caption(fonts, s, std::string(entry.name), x + 32, 208);
        x += 84;
    }

    section_title(fonts, s, "Power-up chests (56 px)", 480, 110);
    x = 480;
    for (const char* type : {"health", "rapid_fire", "shield", "damage_boost", "other"}) {
        draw_scaled(s, create_power_up_sprite(type).get(), x, 144, 56);
        caption(fonts, s, type, x + 28, 208);
        x += 84;
    }

    section_title(fonts, s, "Enemies (48 px) by map", 40, 240);
    const char* maps[] = {"grass", "zombie", "snow", "lava",  "forest", "cyber",
                          "beach", "swamp",  "cave", "space", "autumn"};
    // Eleven sprites in steps of 76 run from x = 40 to 800 and leave x at 876, which places the
    // larger sprite after the loop.
    x = 40;
    for (const char* map : maps) {
        draw_scaled(s, enemy_sprite_for_map(assets.enemies, map).get(), x, 270, 48);
        caption(fonts, s, map, x + 24, 322);
        x += 76;
    }
    // Drawn 14 px higher than the row because it is taller: it ends at 256 + 64 = 320, close to
    // the 318 of the others. The caption's x + 42 is the 10 px offset plus half of 64.
    draw_scaled(s, assets.enemies.lava_enemy_sprite.get(), x + 10, 256, 64);
    caption(fonts, s, "boss 64", x + 42, 322);

    section_title(fonts, s, "Hats (48 px), and worn over the player", 40, 350);
    x = 40;
    int y = 380;
    // Ten hats to a row, with columns 96 px and rows 84 px apart. Index 12 gives column 2 and row
    // 1, so cx = 40 + 192 = 232 and cy = 380 + 84 = 464.
    for (std::size_t i = 0; i < HAT_KEYS.size(); ++i) {
        const int cx = x + static_cast<int>(i % 10) * 96;
        const int cy = y + static_cast<int>(i / 10) * 84;
        draw_scaled(s, create_hat_sprite(assets, HAT_KEYS[i]).get(), cx + 20, cy, 48);
        // Drops the four characters of "hat_", so "hat_crown" is captioned "crown". A key shorter
        // than four characters would make `substr` throw. The centre is the 20 px inset plus half
        // of 48.
        caption(fonts, s, std::string(HAT_KEYS[i].substr(4)), cx + 44, cy + 52);
    }
    // Worn: the hat over the player as the game screen places it (6 px above at 32 px,
    // so 12 px at this 64 px size).
    struct Worn {
        const char* colour;
        const char* hat;
        int x, y;
    };
    for (const Worn& w :
         {Worn{"red", "hat_crown", 1010, 400}, Worn{"yellow", "hat_headphones", 1090, 400},
          Worn{"purple", "hat_halo", 1010, 480}, Worn{"orange", "hat_straw", 1090, 480}}) {
        // The player goes down first so that the hat covers it. Both are drawn 64 px wide at the
        // same x, which keeps them aligned.
        gfx::blit(s, get_scaled_player_sprite(assets, player_color(w.colour), 64).get(), w.x, w.y);
        draw_scaled(s, create_hat_sprite(assets, w.hat).get(), w.x, w.y - 12, 64);
    }
}

void draw_widgets(UiFonts& fonts, SDL_Surface* s) {
    section_title(fonts, s, "Toolkit", 40, 560);
    // This panel spans x 40 to 460 and y 590 to 870. The card, buttons and pills below are placed
    // inside it by absolute coordinates, so moving it means moving them too.
    draw_panel(s, {40, 590, 420, 280}, MAIN_PANEL_FILL, WHITE, 2, 22, true);
    draw_text(fonts, s, "Main panel", 64, 606, 24, LIGHT_TITLE_TEXT, true);
    draw_text(fonts, s, "Subtitle text, Arial 18", 64, 640, 18, LIGHT_SUBTITLE_TEXT);
    draw_panel(s, {64, 672, 372, 60}, CARD_PANEL_FILL, CARD_PANEL_BORDER, 1, 12, false);
    const gfx::Font& small = fonts.get_font(14);
    // The card covers y 672 to 732, so at 18 px a line it has room for three, at 678, 696 and 714.
    // The wrap width of 350 from x = 76 ends at 426, inside the card's right edge at 436.
    int line_y = 678;
    for (const std::string& line : wrap_text(
             "A row card: word wrapping keeps greedy lines that fit the card width.", small, 350)) {
        draw_text(fonts, s, line, 76, line_y, 14, LIGHT_SECONDARY_TEXT);
        line_y += 18;
    }
    UiInput idle;
    draw_button(fonts, idle, s, "Start Game", {64, 746, 180, 50}, GREEN, Color(0, 200, 0), BLACK,
                WHITE);
    // Hover is staged through the input alone: the point (300, 770) lies inside the button, which
    // spans x 256 to 436 and y 746 to 796. If the rectangle moves, the point must move with it.
    UiInput hovering;
    hovering.mouse_x = 300;
    hovering.mouse_y = 770;
    draw_button(fonts, hovering, s, "Hovered", {256, 746, 180, 50}, ACCENT, ACCENT_HOVER, BLACK,
                WHITE);
    UiWindow window{s, fonts, idle};
    _draw_small_button(window, "Small", {64, 812, 90, 28}, Color(90, 120, 210));
    // The small buttons take their input through the window object, so the hovered one needs a
    // second window. Its point (200, 820) lies within x 166 to 256 and y 812 to 840.
    UiInput small_hover;
    small_hover.mouse_x = 200;
    small_hover.mouse_y = 820;
    UiWindow hover_window{s, fonts, small_hover};
    _draw_small_button(hover_window, "Hovered", {166, 812, 90, 28}, Color(90, 120, 210),
                       Color(120, 150, 240));
    draw_pill(fonts, s, {270, 814, 70, 24}, ACCENT, "LIVE");
    draw_pill(fonts, s, {350, 814, 86, 24}, CARD_PANEL_FILL, "border", LIGHT_TITLE_TEXT,
              CARD_PANEL_BORDER);

    // The two colours have alpha 230 and 60, so the backdrop shows through to different degrees
    // across the shape.
    _draw_vertical_gradient(s, {490, 590, 200, 120}, Color(70, 130, 255, 230),
                            Color(60, 160, 120, 60), 20);
    draw_text(fonts, s, "Rounded gradient", 510, 640, 18, WHITE, true);

    int y = 590;
    const char* ranks[] = {"owner", "developer", "admin", "moderator", "player"};
    for (const char* rank : ranks) {
        // The rank is shortened before the brackets are added, so the closing bracket is kept
        // however long the rank is.
        std::string tag = "[" + truncate_text(rank, 12) + "]";
        for (char& c : tag) {
            // `toupper` is undefined for negative values, which a plain char may hold, hence the
            // cast to unsigned char. Only the tag is changed; the colour lookup below still gets
            // the lower-case rank.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        gfx::draw_rect(s, {720, y, 130, 22}, Color(22, 30, 46), 0, 6);
        draw_text(fonts, s, tag, 728, y + 2, 14, rank_tag_color(rank), true);
        y += 26;
    }
    // Uses the same 26 px step from y = 590 as the rank tags, so the two columns line up.
    for (int place = 1; place <= 4; ++place) {
        draw_text(fonts, s, "#" + std::to_string(place), 880, 590 + (place - 1) * 26, 20,
                  leaderboard_rank_color(place), true);
    }
    draw_text(fonts, s, "Symbols:", 490, 730, 18, LIGHT_TITLE_TEXT, true);
    // These rows show which symbols the fonts can draw. Some are repeated in bold further down, so
    // a glyph present in only one weight can be spotted.
    draw_text(fonts, s, "• … ∞ ▲ ▸ — ↑ ↓ ◄ ► ☀ ⚙", 580, 730, 18, LIGHT_TITLE_TEXT);
    draw_text(fonts, s, "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏  🔧 📡 💻 🚨", 580, 760, 18, LIGHT_TITLE_TEXT);
    draw_text(fonts, s, "Bold: • … ∞ ▲ ▸ 🔧 📡", 490, 790, 18, LIGHT_TITLE_TEXT, true);
    draw_text(fonts, s, truncate_text("A very long player name that gets cut", 20), 490, 820, 18,
              LIGHT_SECONDARY_TEXT);
    // A veil over a strip, as modal boxes draw over the game.
    gfx::blend_fill_rect(s, {980, 590, 260, 120}, Color(0, 0, 0, 180));
    // Drawn after the veil so the text is not darkened by it; 1110 is the middle of the strip, 980
    // + 130.
    draw_centered_text(fonts, s, "Veil (black, alpha 180)", 1110, 640, 16, WHITE, true);
}

}  // namespace

// Works on in-memory surfaces alone, with no window or SDL_Init. The optional argument is the
// output file itself, not a directory.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "sprite_sheet.png";
    gfx::SurfacePtr sheet = gfx::make_opaque_surface(SHEET_WIDTH, SHEET_HEIGHT);
    const std::vector<SoftCircle> circles = standard_light_circles(SHEET_WIDTH, SHEET_HEIGHT, true);
    // The backdrop must come first, since everything after it is drawn on top and the translucent
    // pieces blend with it.
    draw_light_backdrop(sheet.get(), circles);

    UiFonts fonts;
    draw_text(fonts, sheet.get(), "Kelvaro 2D", 40, 24, 48, LIGHT_TITLE_TEXT, true);
    draw_text(fonts, sheet.get(), "Sprites and toolkit on the light backdrop", 320, 48, 18,
              LIGHT_SUBTITLE_TEXT);
    SpriteAssets assets = create_sprite_assets("blue");
    draw_sprites(fonts, sheet.get(), assets);
    draw_widgets(fonts, sheet.get());

    // A failed write gives exit code 1, and the "wrote" line is printed only once the file has
    // been saved.
    if (IMG_SavePNG(sheet.get(), out.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), IMG_GetError());
        return 1;
    }
    std::printf("wrote %s (%dx%d)\n", out.c_str(), SHEET_WIDTH, SHEET_HEIGHT);
    return 0;
}
