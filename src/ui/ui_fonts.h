#pragma once

#include <compare>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/font.h"
#include "gfx/text_cache.h"
#include "ui/ui_colors.h"

namespace kelvaro {

struct FontKey {
    std::string name;
    int size = 0;
    bool bold = false;
    auto operator<=>(const FontKey&) const = default;
};

// The fonts screens ask for by size on every frame, loaded once per (name, size, bold), and
// the images of the labels they draw.
class UiFonts {
  public:
    UiFonts();

    gfx::Font& get_font(int size = 24, bool bold = false, const std::string& name = "Arial");
    // The cached image of `text` in "Arial" at `size`.
    gfx::SurfacePtr render_text(std::string_view text, int size, Color color, bool bold = false);
    gfx::TextCache& text_cache() { return text_cache_; }

    // Every font handed out so far; entries live until the program ends.
    std::map<FontKey, std::shared_ptr<gfx::Font>> _font_cache;

  private:
    gfx::FontLibrary library_;
    gfx::TextCache text_cache_;
};

}  // namespace kelvaro
