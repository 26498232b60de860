/*
 * Turns a rank or a leaderboard place into a fixed colour; ranks are uppercased first, so one
 * spelling per rank is enough.
 */
#include "ui/theme_helpers.h"

#include <string>

#include "platform/text.h"

namespace kelvaro {

Color rank_tag_color(std::string_view rank) {
    // An empty rank becomes "player", which matches no staff rank and ends at the grey.
    const std::string upper = ascii_uppercase(rank.empty() ? std::string_view("player") : rank);
    if (upper == "OWNER") {
        return GOLD;
    }
    if (upper == "ADMIN" || upper == "MODERATOR" || upper == "DEVELOPER") {
        return Color(100, 255, 100);
    }
    return Color(200, 200, 200);
}

Color leaderboard_rank_color(int place) {
    switch (place) {
        case 1:
            return GOLD;
        case 2:
            return SILVER;
        case 3:
            return BRONZE;
        default:
            return BLACK;
    }
}

}  // namespace kelvaro
