/*
 * Derives a map world's fixed facts from its name and the window size, keeping no state between
 * calls. The seeds come from one byte hash reduced below 9973, taken over the name alone or over a
 * purpose and a name joined. The rectangles are plain arithmetic in whole pixels.
 */
#include "match/map_layout.h"

#include <array>
#include <string>

namespace kelvaro {

namespace {

struct StyleRow {
    std::string_view map;
    std::string_view style;
};

constexpr std::array<StyleRow, 12> GROUND_STYLES{{
    {"desert", "sand"},
    {"beach", "sand"},
    {"snow", "ice"},
    {"lava", "rock_glow"},
    {"cave", "rock"},
    {"cyber", "metal_neon"},
    {"pvp", "metal_neon"},
    {"space", "metal"},
    {"swamp", "muck"},
    {"zombie", "grass"},
    {"forest", "grass"},
    {"autumn", "grass"},
}};

}  // namespace

std::string_view ground_style(std::string_view map_name) {
    for (const StyleRow& row : GROUND_STYLES) {
        if (row.map == map_name) {
            return row.style;
        }
    }
    return "grass";
}

std::uint32_t stable_string_hash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        // The cast keeps a byte of 0x80 or more from sign-extending where char is signed. The
        // unsigned product below wraps modulo 2^32, which the hash relies on.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::uint32_t ground_seed(std::string_view map_name) {
    return stable_string_hash(map_name) % 9973u;
}

std::uint32_t step_seed(std::string_view purpose, std::string_view map_name) {
    // The pair as one text with a separator no map name contains.
    std::string pair;
    // Without the separator, "ab" with "c" and "a" with "bc" would give the same text and so the
    // same seed.
    pair.reserve(purpose.size() + map_name.size() + 1);
    pair.append(purpose).push_back('\x1f');
    pair.append(map_name);
    return stable_string_hash(pair) % 9973u;
}

IntRect player_start_square(int width, int height, int bottom_bar_height) {
    // Subtracting 16, half the side, turns the centre into the top-left corner: a width of 800
    // gives x = 384.
    return {width / 2 - 16, (TOP_BAR_HEIGHT + height - bottom_bar_height) / 2 - 16, 32, 32};
}

std::vector<IntRect> world_platforms(int width, int play_height) {
    // Positions scale with the field and are cut to whole pixels, while sizes stay fixed: a width
    // of 805 gives 80.5, so x = 80.
    return {{static_cast<int>(0.1 * width), static_cast<int>(0.3 * play_height), 210, 18},
            {static_cast<int>(0.62 * width), static_cast<int>(0.24 * play_height), 190, 18},
            {static_cast<int>(0.38 * width), static_cast<int>(0.48 * play_height), 170, 18}};
}

}  // namespace kelvaro
