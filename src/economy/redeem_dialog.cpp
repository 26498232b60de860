/*
 * Draws the redeem dialog over whatever is already on the screen and then handles its two buttons.
 * Its state lives in client.menu.redeem, which the redemption also writes to, so each frame shows
 * the latest text and message. Redeem passes the typed text to a port and Cancel closes the
 * dialog; since both are handled after drawing, their effect shows in the next frame.
 */
#include "economy/redeem_dialog.h"

#include "core/client.h"
#include "economy/redeem_codes.h"
#include "gfx/compositing.h"
#include "gfx/utf8.h"
#include "ui/ui_effects.h"

namespace kelvaro {

namespace {

bool pressed(UiInput& input, const SDL_Rect& rect) {
    return input.take_press(rect);
}

void draw_dialog_button(Client& client, SDL_Surface* s, const SDL_Rect& rect, Color fill,
                        const char* label) {
    gfx::draw_rect(s, rect, fill, 0, 8);
    gfx::SurfacePtr text = client.fonts->render_text(label, 17, WHITE, true);
    gfx::blit(s, text.get(), rect.x + rect.w / 2 - text->w / 2, rect.y + rect.h / 2 - text->h / 2);
}

// Leaves the redeeming flag alone: a request under way still has to deliver its answer before
// another can start.
void close_dialog(RedeemDialog& dialog) {
    dialog.redeem_modal_open = false;
    dialog.input.clear();
    dialog.message.clear();
}

}  // namespace

// The screen and the fonts are used without a check, so both must exist before this is called.
void draw_redeem_modal(Client& client) {
    SDL_Surface* s = client.display.screen;
    RedeemDialog& dialog = client.menu.redeem;
    UiFonts& fonts = *client.fonts;
    gfx::blend_fill_rect(s, SDL_Rect{0, 0, s->w, s->h}, Color(0, 0, 0, 160));
    // Centred in the window: at 1280 by 720 the box starts at 410, 255.
    const SDL_Rect box{s->w / 2 - 230, s->h / 2 - 105, 460, 210};
    const int centre = box.x + box.w / 2;
    gfx::draw_rect(s, box, Color(245, 248, 255), 0, 14);
    gfx::draw_rect(s, box, Color(120, 140, 200), 2, 14);
    draw_centered_text(fonts, s, "Redeem Code", centre, box.y + 18, 26, Color(24, 35, 52), true);

    const SDL_Rect field{box.x + 28, box.y + 68, 404, 40};
    gfx::draw_rect(s, field, WHITE, 0, 8);
    gfx::draw_rect(s, field, Color(80, 120, 200), 2, 8);
    const bool empty = dialog.input.empty();
    gfx::SurfacePtr typed = fonts.render_text(empty ? "Enter code here..." : dialog.input, 20,
                                              empty ? Color(160, 160, 160) : BLACK);
    gfx::blit(s, typed.get(), field.x + 10, field.y + 8);

    if (!dialog.message.empty()) {
        draw_centered_text(fonts, s, gfx::utf8_prefix(dialog.message, 60), centre, box.y + 118, 16,
                           dialog.message_color, true);
    }
    // The buttons sit 8 pixels either side of the centre line: around 640 they cover 492 to 632
    // and 648 to 788.
    const SDL_Rect redeem{centre - 8 - 140, box.y + 150, 140, 38};
    const SDL_Rect cancel{centre + 8, box.y + 150, 140, 38};
    draw_dialog_button(client, s, redeem, Color(52, 168, 93), "Redeem");
    draw_dialog_button(client, s, cancel, Color(200, 80, 80), "Cancel");

    UiInput& input = client.ui_input;
    if (pressed(input, redeem)) {
        // With no port set, the press only blocks further clicks.
        if (auto& port = client.menu.ports.redeem) {
            port->start_redeem(client, dialog.input);
        }
        input.block_clicks_for(350);
    } else if (pressed(input, cancel)) {
        close_dialog(dialog);
        input.block_clicks_for(250);
    }
}

}  // namespace kelvaro
