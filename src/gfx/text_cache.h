#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/color.h"
#include "gfx/font.h"
#include "gfx/lru_cache.h"
#include "gfx/surface.h"

namespace kelvaro::gfx {

// Rendered text images by (font, text, colour). Screens draw the same labels on every frame;
// the cache keeps at most `max_entries` images and `max_bytes` of pixels, least recently used
// going first.
class TextCache {
  public:
    explicit TextCache(std::size_t max_entries = 1024, std::size_t max_bytes = 32u << 20);

    SurfacePtr render(const Font& font, std::string_view text, Color color);

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t max_entries() const { return entries_.capacity(); }
    std::size_t max_bytes() const { return max_bytes_; }
    void clear();

  private:
    struct Key {
        std::uint64_t font = 0;
        std::uint32_t color = 0;
        std::string text;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    LruCache<Key, SurfacePtr, KeyHash> entries_;
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
};

}  // namespace kelvaro::gfx
