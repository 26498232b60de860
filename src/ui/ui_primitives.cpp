/*
 * Renders text through `UiFonts` and blits it, alone or centred on a push button, and breaks
 * strings into lines by measured width. The button keeps no state: each call paints it afresh from
 * `UiInput` and reports the press through its return value.
 */
#include "ui/ui_primitives.h"

#include "gfx/compositing.h"
#include "gfx/shapes.h"

namespace kelvaro {

void draw_text(UiFonts& fonts, SDL_Surface* surface, std::string_view text, int x, int y, int size,
               Color color, bool bold) {
    gfx::blit(surface, fonts.render_text(text, size, color, bold).get(), x, y);
}

bool draw_button(UiFonts& fonts, UiInput& input, SDL_Surface* surface, std::string_view text,
                 const SDL_Rect& rect, Color color, Color hover_color, Color border_color,
                 Color text_color, std::uint64_t click_block_until) {
    const bool hovered = input.hovered(rect);
    if (hovered) {
        // Painted before the fill, which covers it except for a 3 px strip on the right and at the
        // bottom.
        gfx::blend_fill_rect(surface, {rect.x + 3, rect.y + 3, rect.w, rect.h}, Color(0, 0, 0, 80));
    }
    gfx::draw_rect(surface, rect, hovered ? hover_color : color, 0, 8);
    gfx::draw_rect(surface, rect, border_color, hovered ? 4 : 3, 8);
    gfx::SurfacePtr label = fonts.render_text(text, 28, text_color, true);
    // Centres the label: with `rect.x` 100, `rect.w` 200 and a label 80 wide, it starts at 100 +
    // 100 - 40 = 160.
    gfx::blit(surface, label.get(), rect.x + rect.w / 2 - label->w / 2,
              rect.y + rect.h / 2 - label->h / 2);
    // Returns before `take_press`, so a blocked click is not taken here; the button is still
    // painted.
    if (input.now_ms < click_block_until) {
        return false;
    }
    return input.take_press(rect);
}

std::vector<std::string> wrap_text(std::string_view text, const gfx::Font& font, int max_width) {
    std::vector<std::string> lines;
    if (text.empty()) {
        return lines;
    }
    std::string current;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        const std::string_view word = text.substr(
            start, space == std::string_view::npos ? std::string_view::npos : space - start);
        std::string candidate = current;
        if (!current.empty()) {
            candidate += ' ';
        }
        candidate += word;
        if (font.text_width(candidate) <= max_width) {
            current = std::move(candidate);
        } else {
            // Empty only when the line's first word is itself too wide; skipping it avoids a blank
            // line.
            if (!current.empty()) {
                lines.push_back(current);
            }
            current = std::string(word);
        }
        if (space == std::string_view::npos) {
            break;
        }
        start = space + 1;
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    return lines;
}

}  // namespace kelvaro
