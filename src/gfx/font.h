#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/color.h"
#include "gfx/surface.h"

namespace kelvaro::gfx {

namespace detail {
struct FontState;
struct LibraryState;
}  // namespace detail

// A family at one pixel size with its fallback chain: characters the primary face lacks are
// taken from the first fallback face that has them (DejaVu Sans, Noto Color Emoji,
// WenQuanYi Micro Hei for Han, kana and Hangul, Symbola).
// Measuring and drawing split the text into the same per-face runs.
class Font {
  public:
    explicit Font(std::unique_ptr<detail::FontState> state);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int pixel_size() const;
    bool bold() const;
    // The family fontconfig chose for the requested one (e.g. "Liberation Sans" for "Arial"),
    // empty when the system has no font at all.
    const std::string& resolved_family() const;
    int height() const;
    int ascent() const;
    // Unique within the process, for cache keys.
    std::uint64_t id() const;

    // Width in pixels of `text` (UTF-8) as render() draws it.
    int text_width(std::string_view text) const;
    // `text` anti-aliased in `color` on a transparent ARGB image height() tall (0 wide for
    // empty text). Colour emoji keep their own colours.
    SurfacePtr render(std::string_view text, Color color) const;
    // Whether some face of the chain has a glyph for `code`.
    bool provides(char32_t code) const;

  private:
    std::unique_ptr<detail::FontState> state_;
};

// Finds faces by family name through fontconfig and opens them with SDL_ttf. Fonts it opens
// keep what they need alive, so they may outlive the library object.
class FontLibrary {
  public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Never null; a family the system lacks resolves to fontconfig's closest face.
    std::shared_ptr<Font> open(const std::string& family, int pixel_size, bool bold);

  private:
    std::shared_ptr<detail::LibraryState> state_;
};

}  // namespace kelvaro::gfx
