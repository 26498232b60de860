/*
 * Opens a font the first time its name, size and boldness are requested and keeps it for later
 * calls; text rendering gets its font this way too.
 */
#include "ui/ui_fonts.h"

namespace kelvaro {

UiFonts::UiFonts() = default;

gfx::Font& UiFonts::get_font(int size, bool bold, const std::string& name) {
    FontKey key{name, size, bold};
    auto it = _font_cache.find(key);
    if (it == _font_cache.end()) {
        it = _font_cache.emplace(std::move(key), library_.open(name, size, bold)).first;
    }
    return *it->second;
}

gfx::SurfacePtr UiFonts::render_text(std::string_view text, int size, Color color, bool bold) {
    return text_cache_.render(get_font(size, bold), text, color);
}

}  // namespace kelvaro
