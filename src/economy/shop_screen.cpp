/*
 * Draws the Shop and acts on it in one pass: a button is painted and tested for a press by the
 * same call, and a press runs its purchase, equip or tab change at once. draw_shop_screen works
 * from the backdrop through tabs, panel and cards to the back button, then presents the frame.
 * Positions are worked out afresh each frame; what the screen keeps between frames is the active
 * tab and the hat scroll offset. The wheel handler moves that offset and the Summer tab clamps it
 * on drawing. A card reads its state before its button is tested, so it keeps its old look until
 * the next frame.
 */
#include "economy/shop_screen.h"

#include <algorithm>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "core/weapons.h"
#include "economy/shop_catalog.h"
#include "economy/shop_layout.h"
#include "economy/shop_purchases.h"
#include "economy/shop_screen_state.h"
#include "gfx/compositing.h"
#include "gfx/transform.h"
#include "services/summer_event.h"
#include "ui/ui_effects.h"
#include "ui/ui_primitives.h"

namespace kelvaro {

namespace {

constexpr Color TITLE{24, 35, 52};
constexpr Color CARD_TEXT{54, 69, 89};
constexpr Color DESCRIPTION{90, 104, 122};
constexpr Color DISABLED_FILL{180, 180, 190};
constexpr Color DISABLED_TEXT{100, 100, 110};
constexpr Color SUMMER_ORANGE{255, 170, 60};

// Fill and border are chosen together by one state test, so a card cannot show the fill of one
// state with the border of another.
struct CardColors {
    Color fill;
    Color border;
};

// A button of a card: filled, optionally outlined, its label centred. True once for a press
// on it.
bool card_button_pressed(Client& client, SDL_Surface* s, const SDL_Rect& rect, int radius,
                         Color fill, std::optional<Color> border, const std::string& label,
                         int label_size, Color label_color) {
    gfx::draw_rect(s, rect, fill, 0, radius);
    if (border) {
        gfx::draw_rect(s, rect, *border, 2, radius);
    }
    // A label wider than its button is drawn smaller until it fits.
    int size = label_size;
    // Ten pixels of the width stay free, so on a button 180 wide the label may take 170. Shrinking
    // stops at size 10, and a label still too wide there is drawn past the edges.
    while (size > 10 && client.fonts->get_font(size, true).text_width(label) > rect.w - 10) {
        --size;
    }
    gfx::SurfacePtr text = client.fonts->render_text(label, size, label_color, true);
    gfx::blit(s, text.get(), rect.x + rect.w / 2 - text->w / 2, rect.y + rect.h / 2 - text->h / 2);
    // Callers that draw Owned or a disabled button drop this result, so a press there starts
    // nothing.
    return client.ui_input.take_press(rect);
}

void draw_backdrop(Client& client, SDL_Surface* s) {
    draw_vertical_gradient(s, Color(238, 246, 255), Color(218, 230, 240));
    draw_soft_circle(s, {90, 100}, 150, Color(255, 200, 90, 45));
    draw_soft_circle(s, {s->w - 110, 150}, 180, Color(70, 130, 255, 35));
    UiFonts& fonts = *client.fonts;
    const int centre = s->w / 2;
    draw_centered_text(fonts, s, "Shop", centre, 28, 46, TITLE, true);
    gfx::SurfacePtr coins = fonts.render_text(
        "Coins: " + std::to_string(client.online.coins.coins()), 20, Color(180, 130, 0), true);
    // The two balances grow away from the middle: this one ends 12 px left of the centre and the
    // summer one starts 12 px right of it. On a 1280 px wide surface that is x = 628 and x = 652,
    // whatever the number of digits.
    gfx::blit(s, coins.get(), centre - 12 - coins->w, 80);
    gfx::SurfacePtr summer =
        fonts.render_text("\u2600 Summer Coins: " + std::to_string(client.game.wave.summer_coins),
                          20, Color(220, 140, 40), true);
    gfx::blit(s, summer.get(), centre + 12, 80);
}

void draw_tabs(Client& client, SDL_Surface* s, const ShopLayout& layout) {
    // Indexed by tab number, so the order must match the cases in draw_shop_screen. Raising
    // SHOP_TAB_COUNT without adding a label leaves a null entry here, which must not be turned
    // into a std::string.
    static constexpr std::array<const char*, SHOP_TAB_COUNT> LABELS{"Weapons", "Ammo", "Summer"};
    ShopScreenState& shop = client.shop;
    for (int i = 0; i < SHOP_TAB_COUNT; ++i) {
        const SDL_Rect& rect = layout.tabs[static_cast<std::size_t>(i)];
        const bool active = shop.shop_active_tab == i;
        const bool summer = i == SHOP_SUMMER_TAB;
        // The active colour is tested first, so hovering changes only the tabs that are not
        // selected.
        const Color fill = active ? (summer ? SUMMER_ORANGE : Color(70, 130, 255))
                           : client.ui_input.hovered(rect) ? Color(210, 218, 232)
                                                           : Color(225, 230, 238);
        const Color border =
            active ? (summer ? Color(180, 100, 20) : Color(40, 90, 180)) : Color(190, 196, 208);
        if (card_button_pressed(client, s, rect, 10, fill, border,
                                LABELS[static_cast<std::size_t>(i)], 18,
                                active ? WHITE : Color(60, 72, 90))) {
            // Only a real change of tab returns the hat grid to its top; pressing the tab that is
            // already open keeps the scroll position.
            if (i != shop.shop_active_tab) {
                shop.shop_summer_scroll_offset = 0;
            }
            shop.shop_active_tab = i;
            // The cards of the new tab are drawn later in this same frame, so clicks are blocked
            // before any of their buttons is tested.
            client.ui_input.block_clicks_for(250);
        }
    }
}

// Lays out the part weapon and ammo cards share, from the top down: name, one row per stat line,
// then the wrapped description. The description starts below the last stat line, so cards with
// different numbers of lines need no positions of their own.
void draw_card_text(Client& client, SDL_Surface* s, const SDL_Rect& card, const std::string& name,
                    const std::vector<std::string>& lines, std::string_view description) {
    UiFonts& fonts = *client.fonts;
    const int centre = card.x + card.w / 2;
    // A name wider than the card ("Shotgun Shells" on a narrow window) is drawn smaller.
    int size = 28;
    // Eight pixels stay free on each side, and the name is never made smaller than 14.
    while (size > 14 && fonts.get_font(size, true).text_width(name) > card.w - 16) {
        --size;
    }
    // Half of the lost size is added to y so that a shrunken name stays near the middle of the
    // row: at size 20 it moves down by 4.
    draw_centered_text(fonts, s, name, centre, card.y + 20 + (28 - size) / 2, size, TITLE, true);
    int y = card.y + 68;
    for (const std::string& line : lines) {
        draw_centered_text(fonts, s, line, centre, y, 16, CARD_TEXT);
        y += 26;
    }
    // The loop has already stepped 26 past the last line. Taking that back and adding the text
    // height puts the description 8 px below that line: after three lines y is card.y + 146, and
    // this makes it card.y + 128 plus the height.
    y += 8 - 26 + fonts.get_font(16).height();
    for (const std::string& line : wrap_text(description, fonts.get_font(15), card.w - 20)) {
        draw_centered_text(fonts, s, line, centre, y, 15, DESCRIPTION);
        y += fonts.get_font(15).height();
    }
}

// Ownership is tested before price, both for the colours and for the button, so an owned weapon
// shows as Owned whatever the balance. The purchase can start only from the affordable branch.
void draw_weapon_card(Client& client, SDL_Surface* s, const SDL_Rect& card, const ShopItem& item) {
    const bool owned = weapon_owned(client, item.weapon_key);
    const bool affordable = can_buy_weapon(client, item);
    const CardColors colors = owned        ? CardColors{{230, 248, 235}, {64, 170, 110}}
                              : affordable ? CardColors{{246, 249, 252}, {70, 130, 255}}
                                           : CardColors{{245, 245, 248}, {200, 200, 210}};
    draw_panel(s, card, colors.fill, colors.border, 2, 16, false);
    const WeaponConfig* weapon = find_weapon(item.weapon_key);
    std::vector<std::string> lines;
    // Without a config for the key the stat lines stay empty, and the card still shows its name,
    // description and button.
    if (weapon) {
        char speed[32];
        // The %g format drops trailing zeros, so 12.0 reads "12" and 7.5 reads "7.5", where
        // std::to_string would give six decimals.
        std::snprintf(speed, sizeof speed, "%g", weapon->bullet_speed);
        lines = {"Damage: " + std::to_string(weapon->damage),
                 "Fire rate: " + fire_rate_text(weapon->shoot_cooldown) + "/s",
                 std::string("Bullet speed: ") + speed};
    }
    draw_card_text(client, s, card, std::string(item.name), lines, item.description);
    const SDL_Rect button = card_button(card, 180, 42, 56);
    const std::string price = std::to_string(item.price);
    if (owned) {
        card_button_pressed(client, s, button, 10, Color(64, 170, 110), Color(40, 130, 80), "Owned",
                            18, WHITE);
    } else if (affordable) {
        const Color fill =
            client.ui_input.hovered(button) ? Color(52, 140, 230) : Color(70, 130, 255);
        if (card_button_pressed(client, s, button, 10, fill, Color(30, 100, 200),
                                "Buy \u2014 " + price + " coins", 18, WHITE)) {
            buy_weapon(client, item);
        }
    } else {
        card_button_pressed(client, s, button, 10, DISABLED_FILL, Color(150, 150, 160),
                            price + " coins needed", 18, DISABLED_TEXT);
    }
}

void draw_ammo_card(Client& client, SDL_Surface* s, const SDL_Rect& card, const ShopItem& item) {
    const bool owned = weapon_owned(client, item.weapon_key);
    const bool affordable = can_buy_ammo(client, item);
    const CardColors colors = affordable ? CardColors{{246, 249, 252}, {70, 130, 255}}
                                         : CardColors{{245, 245, 248}, {200, 200, 210}};
    draw_panel(s, card, colors.fill, colors.border, 2, 16, false);
    // Looked up with find because operator[] would add an entry to the reserve just by drawing the
    // card; a missing key counts as 0.
    const auto reserve = client.game.weapons.ammo_reserve.find(item.weapon_key);
    const std::int64_t held =
        reserve == client.game.weapons.ammo_reserve.end() ? 0 : reserve->second;
    draw_card_text(client, s, card, std::string(item.name),
                   {"Pack size: +" + std::to_string(ammo_pack_size(item.weapon_key)) + " rounds",
                    "You have: " + std::to_string(held) + " in reserve"},
                   item.description);
    const SDL_Rect button = card_button(card, 180, 42, 56);
    const std::string price = std::to_string(item.price);
    // The missing weapon is reported before the price, so a player who lacks both is told to
    // unlock the weapon first.
    if (!owned) {
        card_button_pressed(client, s, button, 10, DISABLED_FILL, std::nullopt,
                            "Unlock weapon first", 15, DISABLED_TEXT);
    } else if (!affordable) {
        card_button_pressed(client, s, button, 10, DISABLED_FILL, std::nullopt,
                            price + " coins needed", 15, DISABLED_TEXT);
    } else {
        const Color fill =
            client.ui_input.hovered(button) ? Color(40, 150, 70) : Color(52, 168, 93);
        if (card_button_pressed(client, s, button, 10, fill, std::nullopt,
                                "Buy \u2014 " + price + " coins", 17, WHITE)) {
            buy_ammo(client, item);
        }
    }
}

// N comes from the catalogue array, so adding an item there changes the count given to item_card
// with no change here.
template <std::size_t N>
void draw_item_row(Client& client, SDL_Surface* s, const SDL_Rect& panel,
                   const std::array<ShopItem, N>& items, bool weapons) {
    for (std::size_t i = 0; i < N; ++i) {
        const SDL_Rect card = item_card(panel, static_cast<int>(N), static_cast<int>(i));
        if (weapons) {
            draw_weapon_card(client, s, card, items[i]);
        } else {
            draw_ammo_card(client, s, card, items[i]);
        }
    }
}

// Strict comparisons mean that rectangles which only share an edge do not overlap: one spanning x
// 0 to 10 and another starting at x = 10 give false.
bool overlaps(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Exactly one branch runs per frame, in the order worn, owned, affordable, too dear. A hat bought
// here therefore cannot also be equipped by the same press, since its Equip button first appears
// in the next frame.
void draw_hat_button(Client& client, SDL_Surface* s, const SDL_Rect& card, const HatItem& hat,
                     const SDL_Rect& clip) {
    const SDL_Rect button = card_button(card, 156, 34, 46);
    // A card can be partly in view while its button is scrolled out. With a clip from y = 100 to
    // 600, a button starting at y = 605 is not live, and a press on it changes nothing.
    const bool live = overlaps(button, clip);
    const bool hovered = client.ui_input.hovered(button);
    const std::string price = std::to_string(hat.price);
    bool pressed = false;
    if (hat_equipped(client, hat.id)) {
        pressed = card_button_pressed(client, s, button, 9, Color(220, 140, 40), std::nullopt,
                                      "Equipped", 14, WHITE);
        if (pressed && live) {
            toggle_hat(client, hat.id);
        }
    } else if (hat_owned(client, hat.id)) {
        pressed = card_button_pressed(client, s, button, 9,
                                      hovered ? Color(40, 150, 70) : Color(52, 168, 93),
                                      std::nullopt, "Equip", 14, WHITE);
        if (pressed && live) {
            toggle_hat(client, hat.id);
        }
    } else if (can_buy_hat(client, hat)) {
        pressed = card_button_pressed(client, s, button, 9,
                                      hovered ? Color(235, 140, 30) : Color(255, 160, 50),
                                      std::nullopt, "Buy \u2014 " + price + " \u2600", 14, WHITE);
        if (pressed && live) {
            buy_hat(client, hat);
        }
    } else {
        card_button_pressed(client, s, button, 9, DISABLED_FILL, std::nullopt,
                            price + " \u2600 needed", 13, DISABLED_TEXT);
    }
}

void draw_hat_card(Client& client, SDL_Surface* s, const SDL_Rect& card, const HatItem& hat,
                   const SDL_Rect& clip) {
    // Tested in the same order as in draw_hat_button, so the card's colours and its button
    // describe the same state; keep the two in step.
    const CardColors colors =
        hat_equipped(client, hat.id) ? CardColors{{255, 235, 200}, {220, 140, 40}}
        : hat_owned(client, hat.id)  ? CardColors{{230, 248, 235}, {64, 170, 110}}
        : can_buy_hat(client, hat)   ? CardColors{{246, 249, 252}, {255, 170, 60}}
                                     : CardColors{{245, 245, 248}, {200, 200, 210}};
    draw_panel(s, card, colors.fill, colors.border, 2, 14, false);
    UiFonts& fonts = *client.fonts;
    const int centre = card.x + card.w / 2;
    draw_centered_text(fonts, s, std::string(hat.name), centre, card.y + 14, 18, TITLE, true);
    // A hat without a sprite leaves its picture area blank, and the rest of the card is drawn as
    // usual.
    if (gfx::SurfacePtr sprite = create_hat_sprite(client.sprites, hat.id)) {
        gfx::SurfacePtr big = gfx::scale_nearest(sprite.get(), 56, 56);
        gfx::blit(s, big.get(), centre - 28, card.y + 42);
    }
    draw_centered_text(fonts, s, std::string(hat.description), centre, card.y + 104, 12,
                       DESCRIPTION);
    draw_hat_button(client, s, card, hat, clip);
}

void draw_summer_tab(Client& client, SDL_Surface* s, const SDL_Rect& panel) {
    ShopScreenState& shop = client.shop;
    const HatGrid grid = hat_grid(panel, static_cast<int>(SUMMER_HAT_ITEMS.size()));
    // The wheel handler only stops the offset at 0, as it does not know the grid. The upper limit
    // is applied here, before any card is placed, which also covers a window resize that shortens
    // the scroll range.
    shop.shop_summer_scroll_offset = clamp_hat_scroll(shop.shop_summer_scroll_offset, grid);
    // Inset by the 2 px of the panel's border, so that scrolled cards do not paint over it.
    const SDL_Rect clip{panel.x + 2, panel.y + 2, panel.w - 4, panel.h - 4};
    {
        gfx::ClipScope scope(s, clip);
        PressClip press_clip(client.ui_input, clip);  // what the scroll cut off cannot be bought
        for (std::size_t i = 0; i < SUMMER_HAT_ITEMS.size(); ++i) {
            const SDL_Rect card =
                hat_card(panel, grid, static_cast<int>(i), shop.shop_summer_scroll_offset);
            if (overlaps(card, panel)) {
                draw_hat_card(client, s, card, SUMMER_HAT_ITEMS[i], clip);
            }
        }
    }
    // Drawn after the clip scopes have ended, and over the cards, so the bar and the hint stay on
    // top of the grid. A grid that fits the panel gets neither.
    if (grid.max_scroll > 0) {
        const ScrollBar bar = hat_scroll_bar(panel, grid, shop.shop_summer_scroll_offset);
        gfx::draw_rect(s, bar.track, Color(225, 230, 238), 0, 3);
        gfx::draw_rect(s, bar.thumb, SUMMER_ORANGE, 0, 3);
        draw_centered_text(*client.fonts, s, "Scroll with mouse wheel", panel.x + panel.w / 2,
                           panel.y + panel.h - 20, 12, Color(110, 122, 138));
    }
}

// Changes only the text and its colour; the hat grid below is drawn whether or not the event is
// running.
void draw_event_line(Client& client, SDL_Surface* s) {
    const double now = client.clock.epoch_seconds();
    const bool active = is_summer_event_active(now);
    const std::string text = active ? "\u2600 Summer Event \u2014 ends in " +
                                          std::to_string(summer_event_days_left(now)) + " days"
                                    : "Summer Event has ended";
    draw_centered_text(*client.fonts, s, text, s->w / 2, 166, 15,
                       active ? Color(200, 110, 20) : Color(140, 90, 90), true);
}

}  // namespace

void draw_shop_screen(Client& client) {
    SDL_Surface* s = client.display.screen;
    draw_backdrop(client, s);
    ShopLayout layout = shop_layout(s->w, s->h, client.shop->shop_active_tab);
    draw_tabs(client, s, layout);
    // A tab pressed this frame decides the panel's place.
    layout = shop_layout(s->w, s->h, client.shop->shop_active_tab);
    // Read after draw_tabs, so the event line, panel and cards all follow a tab pressed in this
    // frame.
    const bool summer = client.shop->shop_active_tab == SHOP_SUMMER_TAB;
    if (summer) {
        draw_event_line(client, s);
    }
    draw_panel(s, layout.panel, Color(250, 253, 255), WHITE, 2, 20);
    switch (client.shop->shop_active_tab) {
        case 0:
            draw_item_row(client, s, layout.panel, WEAPON_SHOP_ITEMS, true);
            break;
        case 1:
            draw_item_row(client, s, layout.panel, AMMO_SHOP_ITEMS, false);
            break;
        default:
            draw_summer_tab(client, s, layout.panel);
            break;
    }
    if (draw_button(*client.fonts, client.ui_input, s, "Back to Menu", layout.back,
                    Color(105, 116, 135), Color(130, 142, 165), BLACK, WHITE,
                    client.ui_input.ui_click_block_until)) {
        go_to_menu(client);
        // The switch to the menu does not cut this frame short: it is still presented below, and
        // the block keeps the click that left the Shop from carrying over to the menu.
        client.ui_input.block_clicks_for(250);
    }
    present_frame(client);
}

void handle_shop_event(Client& client, const SDL_Event& event) {
    ShopScreenState& shop = client.shop;
    if (event.type != SDL_MOUSEWHEEL || shop.shop_active_tab != SHOP_SUMMER_TAB) {
        return;
    }
    // SDL negates y for a flipped wheel, so it is negated back. A positive notch then lowers the
    // offset towards the top of the grid, and a notch of -1 raises it by one SHOP_WHEEL_STEP.
    const int notches =
        event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
    shop.shop_summer_scroll_offset =
        std::max(0, shop.shop_summer_scroll_offset - notches * SHOP_WHEEL_STEP);
}

}  // namespace kelvaro
