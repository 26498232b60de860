/*
 * Draws centred text and buttons for the social screens. A button is painted and checked for a
 * press in one call, so it has to be called on each frame that should show it, and the caller acts
 * on the returned bool.
 */
#include "social/social_widgets.h"

#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "platform/text.h"
#include "social/friend_actions.h"
#include "ui/ui_window.h"

namespace kelvaro {

// Steps over whole UTF-8 characters so that a cut never splits one: for "héllo" and a count of 2
// the offset goes 0, 1, 3, and three bytes are kept. A count beyond the end gives the whole text.
std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t n = 0; n < count && offset < text.size(); ++n) {
        offset += utf8_step_at(text, offset).length;
    }
    return std::string(text.substr(0, offset));
}

void draw_text_centered(Client& client, SDL_Surface* s, std::string_view text, int center_x,
                        int center_y, int size, Color color, bool bold) {
    if (text.empty()) {
        return;
    }
    // The size is known only once the text is rendered, so the centring works from the finished
    // image.
    gfx::SurfacePtr image = client.fonts->render_text(text, size, color, bold);
    gfx::blit(s, image.get(), center_x - image->w / 2, center_y - image->h / 2);
}

bool social_button(Client& client, std::string_view label, const SDL_Rect& rect, Color color,
                   Color hover) {
    UiWindow window = client.ui_window();
    if (!_draw_small_button(window, label, rect, color, hover)) {
        return false;
    }
    client.ui_input.block_clicks_for(SOCIAL_CLICK_BLOCK_MS);
    return true;
}

bool relationship_widget(Client& client, const std::string& relationship, const SDL_Rect& rect,
                         bool on_profile) {
    const RelationshipButton button = relationship_button(relationship);
    const std::string label = on_profile && relationship == "self" ? "Your Profile" : button.label;
    if (button.enabled) {
        return social_button(client, label, rect, Color(80, 160, 100), Color(100, 190, 120));
    }
    // The result is dropped so that a press on the grey button never reaches the caller as one.
    social_button(client, label, rect, Color(150, 150, 150), Color(170, 170, 170));
    return false;
}

// Sets no click block itself, unlike social_button; a caller that must not fire again while the
// mouse button is held sets one, as the report dialog does.
bool draw_box_button(Client& client, SDL_Surface* s, std::string_view label, const BoxButton& b) {
    UiInput& input = client.ui_input;
    const bool hovered = input.hovered(b.rect);
    gfx::draw_rect(s, b.rect, hovered ? b.hover : b.fill, 0, b.radius);
    gfx::draw_rect(s, b.rect, b.border, b.border_width, b.radius);
    draw_text_centered(client, s, label, b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2,
                       b.label_size, b.label_color, true);
    return input.take_press(b.rect);
}

}  // namespace kelvaro
