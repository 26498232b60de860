#include "ui/theme_helpers.h"

#include <cctype>
#include <string>

namespace kelvaro {

Color rank_tag_color(std::string_view rank) {
    std::string upper = rank.empty() ? std::string("player") : std::string(rank);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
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
