/*
 * Draws the chat panel, its scroll indicator and the input row just above the bottom bar, together
 * with the small rules behind them. draw_chat_box filters the messages by age, hands the number
 * left to chat_window to clamp the scroll offset, then draws each chosen line with a staff badge,
 * name and shortened text, faded by chat_line_alpha. While the player types, age neither hides nor
 * fades a message. The state that outlives a call is the caller's scroll value, which chat_window
 * may rewrite.
 */
#include "screens/chat_box.h"

#include <algorithm>

#include "core/game_types.h"
#include "gfx/compositing.h"
#include "gfx/utf8.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

constexpr int BOX_X = 10;
constexpr int LINE_H = 26;
constexpr int MAX_SHOWN = 8;
// A line starts to fade at this age and leaves the panel once it is older than GONE_MS. GONE_MS
// must stay the larger of the two, as their difference is the divisor of the fade.
constexpr std::int64_t FADE_START_MS = 8000;
constexpr std::int64_t GONE_MS = 12000;

// The cached image is shared, so its per-surface alpha is restored after the blit.
void blit_faded(SDL_Surface* target, SDL_Surface* image, int x, int y, int alpha) {
    gfx::set_surface_alpha(image, static_cast<std::uint8_t>(alpha));
    gfx::blit(target, image, x, y);
    gfx::set_surface_alpha(image, 255);
}

// A message without a time stamp counts as age 0, so it neither fades nor expires.
std::int64_t age_of(const ChatMessage& m, std::int64_t now) {
    return m._ts ? now - *m._ts : 0;
}

}  // namespace

std::optional<Color> chat_rank_color(std::string_view rank) {
    const std::string r = ascii_lowercase(rank);
    if (r == "owner")
        return Color(255, 215, 0);
    if (r == "developer")
        return Color(180, 100, 255);
    if (r == "admin")
        return Color(255, 80, 80);
    if (r == "moderator")
        return Color(80, 200, 120);
    return std::nullopt;
}

int chat_line_alpha(std::int64_t age_ms, bool typing) {
    if (typing) {
        return 255;
    }
    // At 10000 ms the fraction is 2000 / 4000 = 0.5 and the alpha 127. The floor of 40 takes over
    // at about 11.4 s, so a line is still visible until it is dropped.
    const double faded = static_cast<double>(std::max<std::int64_t>(0, age_ms - FADE_START_MS)) /
                         static_cast<double>(GONE_MS - FADE_START_MS);
    return std::max(40, static_cast<int>(255 * (1.0 - faded)));
}

// The offset counts from the oldest visible message. With 11 messages and scroll 5, max_scroll is
// 3, scroll is written back as 3 and indexes 3 to 10 are shown; with 3 messages scroll becomes 0
// and the count is 3.
ChatWindow chat_window(int visible_count, int& scroll) {
    ChatWindow w;
    w.max_scroll = std::max(0, visible_count - MAX_SHOWN);
    scroll = std::clamp(scroll, 0, w.max_scroll);
    w.first = scroll;
    w.count = std::min(MAX_SHOWN, visible_count - scroll);
    return w;
}

// Drops one character at a time, counted in UTF-8 characters so that a multi-byte one is not
// split, and measures again with the ellipsis added. When not even one character fits, the result
// is the ellipsis alone, whatever the room.
std::string fit_with_ellipsis(const gfx::Font& font, const std::string& text, int room) {
    if (font.text_width(text) <= room) {
        return text;
    }
    std::size_t chars = utf8_length(text);
    std::string cut;
    while (chars > 0) {
        --chars;
        cut = gfx::utf8_prefix(text, chars);
        if (font.text_width(cut + "\u2026") <= room) {
            break;
        }
    }
    if (chars == 0) {
        cut.clear();
    }
    return cut + "\u2026";
}

void draw_chat_box(UiFonts& fonts, SDL_Surface* s, const ChatBoxView& view, int& scroll) {
    const int width = s->w;
    const int height = s->h;
    const int box_w = std::min(480, width - 20);

    std::vector<const ChatMessage*> visible;
    const std::size_t from =
        view.messages.size() > MAX_CHAT_MESSAGES ? view.messages.size() - MAX_CHAT_MESSAGES : 0;
    for (std::size_t i = from; i < view.messages.size(); ++i) {
        const ChatMessage& m = view.messages[i];
        if (view.typing || age_of(m, view.now_ms) <= GONE_MS) {
            visible.push_back(&m);
        }
    }
    const ChatWindow window = chat_window(static_cast<int>(visible.size()), scroll);

    if (window.count > 0) {
        const int panel_h = LINE_H * window.count + 8;
        // The panel grows upward: its bottom edge is fixed 48 pixels above the bar, which leaves 4
        // pixels to the input row.
        const int panel_top = height - BOTTOM_BAR_HEIGHT - 48 - panel_h;
        gfx::blend_fill_rect(s, {BOX_X, panel_top, box_w, panel_h}, Color(0, 0, 0, 100));
        gfx::draw_rect(s, {BOX_X, panel_top, box_w, panel_h}, Color(80, 80, 120), 1);

        for (int i = 0; i < window.count; ++i) {
            const ChatMessage& m = *visible[static_cast<std::size_t>(window.first + i)];
            const int line_top = panel_top + 4 + LINE_H * i;
            const int alpha = chat_line_alpha(age_of(m, view.now_ms), view.typing);
            int pen = 16;
            const std::optional<Color> rank_colour = chat_rank_color(m.rank);
            if (rank_colour) {
                gfx::SurfacePtr badge_text =
                    fonts.render_text(ascii_uppercase(m.rank).substr(0, 3), 11, BLACK, true);
                const int badge_w = badge_text->w + 6;
                gfx::blend_fill_rect(s, {pen, line_top + 4, badge_w, 16},
                                     Color(rank_colour->r, rank_colour->g, rank_colour->b, alpha));
                gfx::blit(s, badge_text.get(), pen + 3, line_top + 6);
                pen += badge_w + 4;
            }
            const std::string name = m.username.value_or("anon");
            Color name_colour(200, 200, 210);
            // The player's own name colour wins over the rank colour. The empty check keeps a
            // player without a nickname from matching a message whose username is empty.
            if (!view.own_nickname.empty() && name == view.own_nickname) {
                name_colour = Color(120, 180, 255);
            } else if (rank_colour) {
                name_colour = *rank_colour;
            }
            gfx::SurfacePtr name_image = fonts.render_text(name + ":", 14, name_colour, true);
            blit_faded(s, name_image.get(), pen, line_top + 4, alpha);
            pen += name_image->w + 4;

            const int room = BOX_X + box_w - pen - 6;
            const std::string text =
                fit_with_ellipsis(fonts.get_font(14), m.message.value_or(""), room);
            if (!text.empty()) {
                gfx::SurfacePtr text_image = fonts.render_text(text, 14, Color(235, 235, 235));
                blit_faded(s, text_image.get(), pen, line_top + 5, alpha);
            }
        }
        if (window.max_scroll > 0) {
            gfx::SurfacePtr indicator = fonts.render_text(
                "\u25b2 " + std::to_string(scroll) + "/" + std::to_string(window.max_scroll), 11,
                Color(160, 160, 200));
            gfx::blit(s, indicator.get(), BOX_X + box_w - 4 - indicator->w, panel_top - 14);
        }
    }

    const int row_top = height - BOTTOM_BAR_HEIGHT - 44;
    if (view.typing) {
        gfx::SurfacePtr fill = gfx::make_layer(box_w, 36);
        gfx::draw_rect(fill.get(), {0, 0, box_w, 36}, Color(20, 20, 40, 210), 0, 6);
        gfx::blit(s, fill.get(), BOX_X, row_top);
        gfx::draw_rect(s, {BOX_X, row_top, box_w, 36}, Color(100, 120, 255), 2, 6);
        gfx::SurfacePtr prefix = fonts.render_text("Chat \u25b8", 14, Color(140, 160, 255), true);
        gfx::blit(s, prefix.get(), BOX_X + 8, row_top + 9);
        std::string typed(view.chat_input);
        // The caret is on for 500 ms and off for 500 ms: at 1200 ms the quotient is 2 and it
        // shows, at 1700 ms it is 3 and it does not.
        if ((view.now_ms / 500) % 2 == 0) {
            typed += "|";
        }
        const int text_x = BOX_X + prefix->w + 14;
        const int room = box_w - prefix->w - 22;
        if (!typed.empty() && room > 0) {
            gfx::SurfacePtr typed_image = fonts.render_text(typed, 15, WHITE);
            // Only the rightmost `room` pixels: the end of a long line stays in view.
            gfx::ClipScope clip(s, {text_x, row_top, room, 36});
            // An image 500 pixels wide in a room of 400 is moved 100 to the left; a shorter one is
            // not moved.
            const int shift = std::max(0, typed_image->w - room);
            gfx::blit(s, typed_image.get(), text_x - shift, row_top + 8);
        }
        gfx::SurfacePtr hint = fonts.render_text(
            "ENTER to send  \u2022  ESC to cancel  \u2022  \u2191\u2193 to scroll", 11,
            Color(120, 120, 160));
        gfx::blit(s, hint.get(), BOX_X + 2, row_top - 14);
    } else if (window.count > 0) {
        gfx::SurfacePtr hint = fonts.render_text("T \u2014 chat", 11, Color(100, 100, 130));
        gfx::blit(s, hint.get(), 14, row_top + 10);
    }
}

}  // namespace kelvaro
