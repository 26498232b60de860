#pragma once

#include <SDL_rect.h>
#include <SDL_surface.h>

#include <string>
#include <string_view>

#include "ui/ui_colors.h"

namespace kelvaro {

class Client;

inline constexpr Color SOCIAL_BACKGROUND{245, 245, 250};
inline constexpr Color ROW_BAND{240, 248, 255};
inline constexpr Color ONLINE_DOT{50, 190, 80};
inline constexpr Color OFFLINE_DOT{170, 170, 170};
inline constexpr Color STATUS_TEXT{140, 40, 40};
inline constexpr Color HEADER_TEXT{40, 90, 140};
inline constexpr Color SOFT_TEXT{80, 80, 80};
inline constexpr std::uint64_t SOCIAL_CLICK_BLOCK_MS = 250;

// The first `count` characters of `text` (UTF-8 characters, not bytes).
std::string first_chars(std::string_view text, std::size_t count);

// Text whose centre is (center_x, center_y).
void draw_text_centered(Client& client, SDL_Surface* s, std::string_view text, int center_x,
                        int center_y, int size, Color color, bool bold = false);

// The toolkit's small button; when pressed it sets the click block to now + 250 ms.
bool social_button(Client& client, std::string_view label, const SDL_Rect& rect, Color color,
                   Color hover);

// A relationship button: green and pressable for "Add Friend" / "Accept", grey otherwise.
// True when an enabled one was pressed; a press on a disabled one only sets the click block.
bool relationship_widget(Client& client, const std::string& relationship, const SDL_Rect& rect,
                         bool on_profile = false);

// A bigger labelled button with its own border and radius (tabs, the report dialog).
struct BoxButton {
    SDL_Rect rect{};
    Color fill;
    Color hover;
    Color border;
    int border_width = 2;
    int radius = 8;
    Color label_color{255, 255, 255};
    int label_size = 18;
};
// True when pressed (pointer over it, left button held, click block passed).
bool draw_box_button(Client& client, SDL_Surface* s, std::string_view label, const BoxButton& b);

}  // namespace kelvaro
