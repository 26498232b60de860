/*
 * Paints the in-game bottom bar: a shadow, a gradient band, five weapon slots and a coin counter,
 * in that order so later parts lie on top. The Client overload collects weapons, coins, mouse
 * position and time into a BottomBarView, and the other overload draws from that view alone. Each
 * slot gets its place from hotbar_slot_rect and its state from the view. Pulses and reload
 * progress are computed from view.tick, so the drawing keeps no animation state between frames.
 */
#include "screens/bottom_bar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/client.h"
#include "gfx/compositing.h"
#include "platform/text.h"
#include "ui/hud_widgets.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

constexpr int SLOT_W = 108;
constexpr int SLOT_H = 60;
constexpr int SLOT_GAP = 12;

// A weapon without an entry counts as 0. The map's std::less<> lets find take the string_view
// directly, without building a std::string.
std::int64_t amount_or_zero(const std::map<std::string, std::int64_t, std::less<>>& map,
                            std::string_view key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// Text centred on `center_x` with its top at `top`.
void centered_text(UiFonts& fonts, SDL_Surface* s, std::string_view text, int center_x, int top,
                   int size, Color color, bool bold) {
    gfx::SurfacePtr label = fonts.render_text(text, size, color, bold);
    gfx::blit(s, label.get(), center_x - label->w / 2, top);
}

// The bar's square gradient blended row by row straight onto the window: the same pixels as
// the gradient layer composited, without building a window-wide layer every frame.
void blend_square_gradient(SDL_Surface* s, const SDL_Rect& rect, Color top, Color bottom) {
    for (int r = 0; r < rect.h; ++r) {
        // t starts at 0 and stays below 1, so the first row has exactly the top colour and the
        // last stops just short of the bottom one. Alpha is interpolated separately below.
        const double t = static_cast<double>(r) / rect.h;
        Color row = _lerp_color(top, bottom, t);
        row.a = static_cast<std::uint8_t>(top.a + (bottom.a - top.a) * t);
        gfx::blend_fill_rect(s, {rect.x, rect.y + r, rect.w, 1}, row);
    }
}

void draw_slot(UiFonts& fonts, SDL_Surface* s, const BottomBarView& view, int index) {
    const std::string_view weapon = HOTBAR_WEAPONS[index];
    const WeaponState& state = view.weapons;
    const bool selected = state.current_weapon == weapon;
    const bool locked = std::find(state.owned_weapons.begin(), state.owned_weapons.end(), weapon) ==
                        state.owned_weapons.end();
    // The rectangle already includes the lift of a selected slot, so the hover test and all the
    // parts drawn below move with it.
    const SDL_Rect slot = hotbar_slot_rect(s->w, s->h, index, selected);
    // The right and lower edges are exclusive, and a locked slot does not react to the mouse.
    const bool hovered = !locked && view.mouse_x >= slot.x && view.mouse_x < slot.x + slot.w &&
                         view.mouse_y >= slot.y && view.mouse_y < slot.y + slot.h;
    const Color accent = weapon_accent_color(weapon);
    const double tick = static_cast<double>(view.tick);
    const int cx = slot.x + slot.w / 2;
    const int cy = slot.y + slot.h / 2;

    // The glow is drawn before the slot body, which covers its middle and leaves a rim. As pulse
    // runs from 0 to 1, grow goes from 14 to 20 and alpha from 70 to 120; shifting by half of grow
    // keeps the glow centred.
    if (selected) {
        const double pulse = 0.5 + 0.5 * std::sin(tick / 260.0);
        const int grow = static_cast<int>(14 + 6 * pulse);
        gfx::SurfacePtr glow = gfx::make_layer(slot.w + grow, slot.h + grow);
        gfx::draw_rect(glow.get(), {0, 0, glow->w, glow->h},
                       Color(accent.r, accent.g, accent.b, static_cast<int>(70 + 50 * pulse)), 0,
                       16);
        gfx::blit(s, glow.get(), slot.x - grow / 2, slot.y - grow / 2);
    }

    Color top(42, 43, 58, 225);
    Color bottom(26, 27, 38, 225);
    Color border(95, 96, 118);
    // Locked wins over selected, and selected over hovered, so a weapon missing from owned_weapons
    // has locked colours even when it is the current one.
    if (locked) {
        top = Color(34, 34, 46, 235);
        bottom = Color(20, 20, 28, 235);
        border = Color(75, 75, 90);
    } else if (selected) {
        top = _lerp_color(accent, WHITE, 0.15);
        bottom = _lerp_color(accent, BLACK, 0.35);
        border = WHITE;
    } else if (hovered) {
        top = Color(55, 56, 74, 235);
        bottom = Color(34, 35, 48, 235);
        border = accent;
    }
    _draw_vertical_gradient(s, slot, top, bottom, 12);
    gfx::draw_rect(s, slot, border, 2, 12);

    if (!locked) {
        gfx::draw_rect(s, {slot.x + 6, slot.y + 3, slot.w - 12, 3}, accent, 0, 2);
    }
    const SDL_Rect badge{slot.x + 6, slot.y + 8, 19, 19};
    gfx::draw_rect(s, badge, BLACK, 0, 6);
    gfx::draw_rect(s, badge, WHITE, 1, 6);
    blit_centered(s, fonts.render_text(std::to_string(index + 1), 13, WHITE, true).get(), badge);

    const int slot_bottom = slot.y + slot.h;
    if (locked) {
        _draw_lock_icon(s, {cx, cy - 4});
        centered_text(fonts, s, "LOCKED", cx, slot_bottom - 16, 11, Color(140, 140, 155), true);
        // A locked slot ends here, without weapon icon, name or ammunition.
        return;
    }
    _draw_weapon_icon(s, weapon, slot, accent, false, view.tick);
    centered_text(fonts, s, ascii_uppercase(weapon), cx, slot.y + 8, 13,
                  selected ? WHITE : Color(215, 215, 225), true);

    const SDL_Rect track{slot.x + 10, slot_bottom - 14, slot.w - 20, 6};
    // May be null for a name with no configuration, so each use below checks it and falls back to
    // 0, which then shows as a full bar.
    const WeaponConfig* stats = find_weapon(weapon);
    std::string caption;
    Color caption_color;
    // The order of the cases matters: unlimited ammunition hides any reload, and a reload shows
    // only on the selected slot, while other slots keep their ammunition counts.
    if (stats != nullptr && stats->infinite_ammo) {
        gfx::draw_rect(s, track, Color(60, 70, 60), 0, 3);
        gfx::draw_rect(s, track, Color(150, 255, 180), 0, 3);
        caption = "\u221e UNLIMITED";
        caption_color = Color(180, 255, 180);
    } else if (selected && state.is_reloading) {
        const int reload_ms = stats != nullptr ? stats->reload_ms : 0;
        // A reload time of 0 counts as finished, which avoids dividing by zero. With 1500 ms and
        // 750 elapsed, progress is 0.5: 44 of the 88 track pixels and "RELOAD 50%". The clamp
        // holds the bar at full if the reload flag outlasts the time.
        const double progress =
            reload_ms == 0
                ? 1.0
                : std::clamp(static_cast<double>(view.tick - state.reload_start_time) / reload_ms,
                             0.0, 1.0);
        gfx::draw_rect(s, track, Color(60, 55, 40), 0, 3);
        const int filled = static_cast<int>(track.w * progress);
        if (filled > 0) {
            const Color fill = _lerp_color(Color(255, 190, 60), Color(255, 230, 140),
                                           0.5 + 0.5 * std::sin(tick / 120.0));
            gfx::draw_rect(s, {track.x, track.y, filled, track.h}, fill, 0, 3);
        }
        caption = "RELOAD " + std::to_string(static_cast<int>(progress * 100)) + "%";
        caption_color = Color(255, 205, 90);
    } else {
        const std::int64_t mag = amount_or_zero(state.ammo_in_mag, weapon);
        const std::int64_t reserve = amount_or_zero(state.ammo_reserve, weapon);
        const int mag_size = stats != nullptr ? stats->mag_size : 0;
        const double fraction =
            mag_size == 0 ? 1.0 : std::clamp(static_cast<double>(mag) / mag_size, 0.0, 1.0);
        gfx::draw_rect(s, track, mag == 0 ? Color(45, 30, 30) : Color(35, 45, 35), 0, 3);
        if (fraction > 0) {
            // At least 3 pixels, so a nearly empty magazine still shows: 1 of 30 rounds would give
            // 2 pixels and is raised to 3, while 15 of 30 gives 44. An empty magazine draws no
            // fill.
            const int filled = std::max(3, static_cast<int>(track.w * fraction));
            gfx::draw_rect(s, {track.x, track.y, filled, track.h},
                           _lerp_color(Color(255, 90, 90), Color(150, 255, 170), fraction), 0, 3);
        }
        caption = std::to_string(mag) + " / " + std::to_string(reserve);
        caption_color = mag == 0 ? Color(255, 120, 120) : Color(220, 230, 220);
    }
    centered_text(fonts, s, caption, cx, slot_bottom - 30, 11, caption_color, true);
}

}  // namespace

// Names must match exactly, including case. A new weapon needs a branch here and in
// _draw_weapon_icon; otherwise it gets the fallback colour and no icon.
Color weapon_accent_color(std::string_view weapon) {
    if (weapon == "Pistol")
        return Color(110, 170, 255);
    if (weapon == "Rifle")
        return Color(110, 255, 150);
    if (weapon == "SMG")
        return Color(205, 140, 255);
    if (weapon == "Shotgun")
        return Color(255, 170, 90);
    if (weapon == "Laser")
        return Color(110, 255, 235);
    return Color(150, 150, 200);
}

SDL_Rect hotbar_slot_rect(int width, int height, int index, bool selected) {
    // Five slots and four gaps make 588 pixels, centred in the window. At 1280 by 720 the first
    // slot starts at 640 - 294 = 346 and the next at 466; the top is 648, or 644 when selected.
    // The count must agree with the slot loop in draw_game_bottombar.
    const int total = 5 * SLOT_W + 4 * SLOT_GAP;
    const int left = width / 2 - total / 2 + index * (SLOT_W + SLOT_GAP);
    return {left, height - 72 - (selected ? 4 : 0), SLOT_W, SLOT_H};
}

void draw_game_bottombar(UiFonts& fonts, SDL_Surface* s, const BottomBarView& view) {
    const int width = s->w;
    const int bar_top = s->h - BOTTOM_BAR_HEIGHT;
    for (int y = 0; y < 18; ++y) {
        // The shadow above the bar darkens towards it. Integer division gives alpha 0 for the
        // first row, which is skipped, then 3, and 66 for the row touching the bar.
        const int alpha = 70 * y / 18;
        if (alpha > 0) {
            gfx::blend_fill_rect(s, {0, bar_top - 18 + y, width, 1}, Color(0, 0, 0, alpha));
        }
    }
    const SDL_Rect bar{0, bar_top, width, BOTTOM_BAR_HEIGHT};
    blend_square_gradient(s, bar, Color(26, 27, 40, 235), Color(14, 14, 22, 235));
    gfx::draw_line(s, {0, bar_top}, {width - 1, bar_top}, WHITE);
    gfx::draw_rect(s, bar, Color(70, 72, 95), 1);

    for (int i = 0; i < 5; ++i) {
        draw_slot(fonts, s, view, i);
    }

    // Rendered first because the pill's width depends on it. Of the extra 44 pixels, 32 lie left
    // of the number for the coin and 12 right of it. The right edge stays 14 from the window's
    // edge, so larger amounts extend the pill to the left.
    gfx::SurfacePtr number =
        fonts.render_text(std::to_string(view.coins), 16, Color(255, 230, 170), true);
    const int pill_w = number->w + 44;
    const SDL_Rect pill{width - pill_w - 14, bar_top + 10, pill_w, 30};
    _draw_vertical_gradient(s, pill, Color(70, 55, 20, 220), Color(40, 32, 14, 220), 15);
    gfx::draw_rect(s, pill, Color(255, 215, 120), 1, 15);
    const int pill_cy = pill.y + pill.h / 2;
    _draw_coin_icon(s, {pill.x + 18, pill_cy}, 9);
    gfx::blit(s, number.get(), pill.x + 32, pill_cy - number->h / 2);
}

void draw_game_bottombar(Client& client) {
    const std::int64_t coins = client.online.coins.coins();
    // The view is filled by position, so these values must follow the order of its fields;
    // swapping the two mouse coordinates could go unnoticed by the compiler.
    draw_game_bottombar(
        *client.fonts, client.display.screen,
        BottomBarView{client.game.weapons, coins, client.ui_input.mouse_x, client.ui_input.mouse_y,
                      static_cast<std::int64_t>(client.clock.ticks_ms())});
}

void _draw_weapon_icon(SDL_Surface* s, std::string_view weapon, const SDL_Rect& rect, Color color,
                       bool dim, std::int64_t tick) {
    const Color c = dim ? Color(110, 110, 120) : color;
    const int cx = rect.x + rect.w / 2;
    const int m = rect.y + 30;
    // Horizontal positions are fractions of the slot width less 34, while vertical offsets are
    // fixed pixels around m. In a 108 wide slot w is 74, so W(0.65) is 48 pixels and X(0.5) is the
    // slot's centre. X gives a position on the surface, W a length.
    const double w = rect.w - 34;
    const double l = cx - static_cast<int>(w) / 2;
    auto X = [&](double f) { return static_cast<int>(l + f * w); };
    auto W = [&](double f) { return static_cast<int>(f * w); };
    auto poly = [&](std::array<gfx::Point, 4> points, Color colour) {
        gfx::draw_polygon(s, points, colour);
    };
    if (weapon == "Pistol") {
        gfx::draw_rect(s, {X(0.35), m - 4, W(0.65), 7}, c, 0, 2);
        poly({{{X(0.3), m + 2}, {X(0.42), m + 2}, {X(0.34), m + 16}, {X(0.24), m + 16}}}, c);
    } else if (weapon == "Rifle") {
        gfx::draw_rect(s, {X(0), m - 3, W(0.85), 6}, c, 0, 2);
        gfx::draw_rect(s, {X(0.66), m + 1, W(0.18), 12}, c, 0, 2);
        poly({{{X(0.8), m + 3}, {X(0.92), m + 3}, {X(0.85), m + 15}, {X(0.76), m + 15}}}, c);
    } else if (weapon == "SMG") {
        gfx::draw_rect(s, {X(0.1), m - 3, W(0.7), 7}, c, 0, 2);
        poly({{{X(0.35), m + 3}, {X(0.48), m + 3}, {X(0.44), m + 17}, {X(0.3), m + 17}}}, c);
        poly({{{X(0.55), m + 3}, {X(0.65), m + 3}, {X(0.62), m + 14}, {X(0.53), m + 14}}}, c);
    } else if (weapon == "Shotgun") {
        gfx::draw_rect(s, {X(0), m - 5, W(0.8), 9}, c, 0, 3);
        gfx::draw_rect(s, {X(0.1), m + 5, W(0.45), 5}, _lerp_color(c, BLACK, 0.35), 0, 2);
        poly({{{X(0.65), m + 4}, {X(0.78), m + 4}, {X(0.72), m + 16}, {X(0.6), m + 16}}}, c);
    } else if (weapon == "Laser") {
        const double pulse = 0.5 + 0.5 * std::sin(static_cast<double>(tick) / 220.0);
        // A dimmed laser uses the plain grey, so it does not pulse.
        const Color core = dim ? c : _lerp_color(Color(40, 200, 200), Color(200, 255, 255), pulse);
        const int wi = static_cast<int>(w);
        // The layer has 10 spare pixels on each side so the 8 wide line fits inside it. Blitting
        // 10 to the left and above puts the line's start back at (l, m).
        gfx::SurfacePtr beam = gfx::make_layer(wi + 20, 20);
        gfx::draw_line(beam.get(), {10, 10}, {wi + 10, 10}, Color(core.r, core.g, core.b, 90), 8);
        gfx::draw_line(beam.get(), {10, 10}, {wi + 10, 10}, Color(core.r, core.g, core.b, 220), 3);
        gfx::blit(s, beam.get(), static_cast<int>(l) - 10, m - 10);
        gfx::draw_circle(s, {static_cast<int>(l + w), m}, 4, core);
    }
}

void _draw_lock_icon(SDL_Surface* s, gfx::Point center, Color color) {
    gfx::draw_rect(s, {center.x - 11, center.y + 4 - 8, 22, 16}, color, 0, 3);
    // The arc's box is centred on center.y - 4, which is also the body's top edge, so the half
    // circle ends where the body begins.
    gfx::draw_arc(s, {center.x - 7, center.y - 4 - 7, 14, 14}, 0.0, std::numbers::pi, color, 3);
    gfx::draw_circle(s, {center.x, center.y + 5}, 2, Color(30, 30, 40));
}

void _draw_coin_icon(SDL_Surface* s, gfx::Point center, int radius) {
    gfx::draw_circle(s, center, radius, Color(255, 215, 80));
    gfx::draw_circle(s, center, radius, Color(200, 150, 30), 2);
    // The highlight sits up and to the left by a third of the radius: 3 pixels for radius 9. Below
    // radius 3 the offset becomes 0, and the minimum of 1 keeps the highlight visible.
    const int third = radius / 3;
    gfx::draw_circle(s, {center.x - third, center.y - third}, std::max(1, third),
                     Color(255, 240, 180));
}

}  // namespace kelvaro
