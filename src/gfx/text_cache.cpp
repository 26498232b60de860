/*
 * Looks up rendered text by font id, packed colour and string, and renders on a miss. bytes_ must
 * equal the summed image_bytes() of the cached entries, so each insertion, eviction and clear
 * adjusts both. A hit returns the same surface as before, so painting on it would alter later
 * results.
 */
#include "gfx/text_cache.h"

#include <functional>

namespace kelvaro::gfx {

namespace {

std::size_t image_bytes(const SurfacePtr& image) {
    return image == nullptr ? 0 : static_cast<std::size_t>(image->pitch) * image->h;
}

}  // namespace

std::size_t TextCache::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::string>{}(key.text);
    h ^= std::hash<std::uint64_t>{}(key.font * 0x9E3779B97F4A7C15ull ^ key.color) + 0x9E3779B9 +
         (h << 6) + (h >> 2);
    return h;
}

TextCache::TextCache(std::size_t max_entries, std::size_t max_bytes)
    : entries_(max_entries), max_bytes_(max_bytes) {}

SurfacePtr TextCache::render(const Font& font, std::string_view text, Color color) {
    Key key{font.id(),
            std::uint32_t(color.r) << 24 | std::uint32_t(color.g) << 16 |
                std::uint32_t(color.b) << 8 | color.a,
            std::string(text)};
    if (SurfacePtr* hit = entries_.find(key)) {
        return *hit;
    }
    SurfacePtr image = font.render(text, color);
    const std::size_t size = image_bytes(image);
    if (size > max_bytes_) {
        return image;  // too big to keep: drawn once, not cached
    }
    // Evicting before put() keeps that method from dropping an entry itself, which would leave its
    // bytes counted. With a limit of 100, 90 in use and 30 arriving, entries go until at most 70
    // remain.
    while (!entries_.empty() && (bytes_ + size > max_bytes_ || entries_.size() >= max_entries())) {
        bytes_ -= image_bytes(entries_.oldest().second);
        entries_.evict_oldest();
    }
    entries_.put(key, image);
    bytes_ += size;
    return image;
}

void TextCache::clear() {
    entries_.clear();
    bytes_ = 0;
}

}  // namespace kelvaro::gfx
