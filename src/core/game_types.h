#pragma once

#include <cstdint>
#include <string_view>

namespace kelvaro {

// The screen number held in `game_state`; the numbers travel to other parts of the system.
enum class GameState : int {
    MENU = 0,
    PLAYING = 1,
    GAME_OVER = 2,
    LOGIN = 3,
    SETTINGS = 4,
    MAP_SELECT = 5,
    PAUSED = 6,
    LEADERBOARD = 7,
    OFFLINE = 8,
    MAINTENANCE = 9,
    INFO = 10,
    MULTIPLAYER = 11,
    CREATE_SERVER = 12,
    LOBBY = 13,
    FRIENDS = 14,
    PROFILE = 15,
    QUESTS = 16,
    SHOP = 17,
    BANNED = 18,
};

inline constexpr std::string_view GAME_VERSION = "Full Release v3.5.0";
inline constexpr int DEFAULT_WIDTH = 900;
inline constexpr int DEFAULT_HEIGHT = 700;
inline constexpr int TOP_BAR_HEIGHT = 60;
inline constexpr int BOTTOM_BAR_HEIGHT = 84;

struct Rgb {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle in whole pixels. Overlap is strict: touching edges do not collide and an
// empty rectangle collides with nothing.
struct IntRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int left() const { return x; }
    int top() const { return y; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    int centerx() const { return x + w / 2; }
    int centery() const { return y + h / 2; }
    bool overlaps(const IntRect& o) const {
        // Position tests first: they reject almost every pair in the hit test.
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h && w > 0 && h > 0 &&
               o.w > 0 && o.h > 0;
    }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

}  // namespace kelvaro
