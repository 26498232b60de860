/*
 * Draws the dialog for reporting a player and acts on it in the same pass: each draw_report_modal
 * call that can draw paints the box and polls its buttons. What must outlast a frame, such as the
 * open flag, the target and the chosen reason, sits in client.social. Opening sets the target, a
 * reason button fills in the reason, and that enables Submit, which passes both to report_player.
 * Submit and Cancel clear the open flag, so the value returned at the end already tells the caller
 * about a close in that frame.
 */
#include "social/report_dialog.h"

#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "social/player_report.h"
#include "social/social_state.h"
#include "social/social_widgets.h"

namespace kelvaro {

namespace {

constexpr int BOX_W = 460;
constexpr int BOX_H = 310;

// The two buttons are 160 wide and start 180 apart, which leaves a gap of 20 centred on the box:
// with center at 400 they cover 230 to 390 and 410 to 570.
void draw_reasons(Client& client, SDL_Surface* s, const SDL_Rect& box) {
    SocialState& social = client.social;
    const int center = box.x + box.w / 2;
    const char* reasons[] = {"Bullying", "Hacking"};
    for (int i = 0; i < 2; ++i) {
        // An empty optional equals no string, so neither button is highlighted until one is
        // picked.
        const bool selected = social.report_modal_reason == reasons[i];
        const BoxButton button{SDL_Rect{center - 170 + i * 180, box.y + 104, 160, 48},
                               selected ? Color(200, 60, 60) : Color(80, 100, 130),
                               selected ? Color(220, 80, 80) : Color(110, 135, 170),
                               selected ? WHITE : Color(160, 180, 210),
                               2,
                               10,
                               WHITE,
                               18};
        if (draw_box_button(client, s, reasons[i], button)) {
            social.report_modal_reason = reasons[i];
            // A press counts for as long as the mouse button is held, so without the block the
            // next frames would take it again.
            client.ui_input.block_clicks_for(200);
        }
    }
}

void draw_actions(Client& client, SDL_Surface* s, const SDL_Rect& box) {
    SocialState& social = client.social;
    const int center = box.x + box.w / 2;
    const bool enabled = social.report_modal_reason.has_value();
    const BoxButton submit{SDL_Rect{center - 165, box.y + 208, 150, 44},
                           enabled ? Color(180, 60, 60) : Color(160, 160, 165),
                           enabled ? Color(210, 80, 80) : Color(160, 160, 165),
                           enabled ? Color(220, 110, 110) : Color(190, 190, 195),
                           2,
                           10,
                           WHITE,
                           18};
    // The button call comes first in the condition so that Submit is drawn even without a reason;
    // a press on it is then ignored.
    if (draw_box_button(client, s, "Submit Report", submit) && enabled) {
        // The reason is dereferenced here, so this must run before the reset below; `enabled`
        // guarantees that it holds a value.
        report_player(client, social.report_modal_target, *social.report_modal_reason);
        social.report_modal_open = false;
        social.report_modal_reason.reset();
        client.ui_input.block_clicks_for(400);
        return;
    }
    const BoxButton cancel{SDL_Rect{center + 15, box.y + 208, 150, 44},
                           Color(100, 100, 110),
                           Color(120, 120, 130),
                           Color(160, 160, 170),
                           2,
                           10,
                           WHITE,
                           18};
    if (draw_box_button(client, s, "Cancel", cancel)) {
        close_report_dialog(client);
        client.ui_input.block_clicks_for(SOCIAL_CLICK_BLOCK_MS);
    }
}

}  // namespace

void open_report_dialog(Client& client, const std::string& target) {
    SocialState& social = client.social;
    social.report_modal_open = true;
    social.report_modal_target = target;
    social.report_modal_reason.reset();
    social.report_modal_message.set("");
}

void close_report_dialog(Client& client) {
    SocialState& social = client.social;
    social.report_modal_open = false;
    social.report_modal_reason.reset();
    social.report_modal_message.set("");
}

bool draw_report_modal(Client& client) {
    SocialState& social = client.social;
    SDL_Surface* s = client.display.screen;
    // An open dialog that cannot be drawn still returns true, so it stays open for a later frame.
    if (!social.report_modal_open || s == nullptr || !client.fonts) {
        return social.report_modal_open;
    }
    gfx::blend_fill_rect(s, SDL_Rect{0, 0, s->w, s->h}, Color(0, 0, 0, 160));
    const SDL_Rect box{s->w / 2 - BOX_W / 2, s->h / 2 - BOX_H / 2, BOX_W, BOX_H};
    gfx::draw_rect(s, box, SOCIAL_BACKGROUND, 0, 14);
    gfx::draw_rect(s, box, Color(180, 60, 60), 3, 14);
    const int center = box.x + box.w / 2;
    draw_text_centered(client, s, "Report Player", center, box.y + 18 + 15, 26, Color(180, 40, 40),
                       true);
    draw_text_centered(client, s, "Reporting: " + social.report_modal_target, center,
                       box.y + 58 + 11, 18, Color(50, 50, 50));
    draw_reasons(client, s, box);
    draw_actions(client, s, box);
    const std::string message = social.report_modal_message.get();
    // draw_actions may just have closed the dialog, so the flag is read again before the message
    // is drawn.
    if (social.report_modal_open && !message.empty() &&
        client.clock.ticks_ms() < social.report_modal_message_timer.load()) {
        draw_text_centered(client, s, first_chars(message, 60), center, box.y + box.h - 30, 16,
                           Color(40, 130, 60));
    }
    return social.report_modal_open;
}

}  // namespace kelvaro
