#pragma once

#include <SDL_surface.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/play_screen_state.h"
#include "ui/ui_colors.h"
#include "ui/ui_fonts.h"

namespace kelvaro {

// The badge colour of a staff rank (any letter case); none for other ranks.
std::optional<Color> chat_rank_color(std::string_view rank);

// A message's alpha: 255 while typing, else fading from 8 s to 40 at 12 s.
int chat_line_alpha(std::int64_t age_ms, bool typing);

// Which of the visible messages are shown: clamps `scroll` into [0, largest offset] and
// returns {first shown index, count shown, largest offset}.
struct ChatWindow {
    int first = 0;
    int count = 0;
    int max_scroll = 0;
};
ChatWindow chat_window(int visible_count, int& scroll);

// `text` cut from its end until it plus "…" fits `room` pixels (unchanged when it fits).
std::string fit_with_ellipsis(const gfx::Font& font, const std::string& text, int room);

struct ChatBoxView {
    const std::vector<ChatMessage>& messages;  // the last pushed, oldest first
    std::int64_t now_ms = 0;
    bool typing = false;
    std::string_view chat_input;
    std::string_view own_nickname;
};

// The chat panel, scroll indicator and input row above the bottom bar.
void draw_chat_box(UiFonts& fonts, SDL_Surface* surface, const ChatBoxView& view, int& scroll);

}  // namespace kelvaro
