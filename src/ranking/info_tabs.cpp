/*
 * Holds the fixed texts of the information tabs and does the page arithmetic for the credits.
 * fixed_tab_entries hands out views of the lists below, while credits_page copies one slice of the
 * caller's list and relies on credits_page_count for its valid range.
 */
#include "ranking/info_tabs.h"

#include <algorithm>
#include <vector>

namespace kelvaro {

namespace {

// The pair of empty strings is a spacer: the information screen draws an entry without a header as
// a vertical gap. The other lists use it the same way.
const std::vector<CreditEntry> CONTROLS{
    {"MOVEMENT", "A / D keys to move left and right"},
    {"SHOOTING", "SPACE bar or LEFT CLICK to fire bullets"},
    {"PAUSE", "P key to pause the game"},
    {"ESCAPE", "ESC to exit menus"},
    {"", ""},
    {"PRO TIP", "Keep moving to avoid enemy fire!"},
};

const std::vector<CreditEntry> POWER_UPS{
    {"HEALTH", "Restores 30 HP instantly"},
    {"RAPID FIRE", "Doubles your shooting speed"},
    {"SHIELD", "5 seconds of invulnerability"},
    {"DAMAGE BOOST", "Increases bullet damage"},
    {"", ""},
    {"SPAWN RATE", "New power-ups every 15 seconds"},
};

const std::vector<CreditEntry> GAMEPLAY{
    {"WAVES", "Complete waves of enemies to progress"},
    {"BOSS FIGHTS", "Bosses appear every 10 waves"},
    {"ENEMIES", "Defeat all foes to advance level"},
    {"DAMAGE", "Avoid enemy contact - touch = damage"},
    {"", ""},
    {"GOAL", "Survive as long as possible!"},
};

const std::vector<CreditEntry> TIPS{
    {"TIMING", "Catch power-ups before they fall off"},
    {"STRATEGY", "Use shield before difficult waves"},
    {"POSITIONING", "Stay in the middle for dodge room"},
    {"CHAINING", "Defeat multiple enemies for bonuses"},
    {"", ""},
    {"RANKING", "Your score gets saved to the leaderboard"},
};

}  // namespace

// The spans point at lists with static storage, so callers may keep them. The credits tab and any
// unknown index give an empty span.
std::span<const CreditEntry> fixed_tab_entries(int tab) {
    switch (tab) {
        case 0:
            return CONTROLS;
        case 1:
            return POWER_UPS;
        case 2:
            return GAMEPLAY;
        case 3:
            return TIPS;
        default:
            return {};
    }
}

int credits_page_count(std::size_t entries) {
    // Rounds up by adding one less than a page: 41 entries give 60 / 20 = 3 pages. Zero entries
    // give 19 / 20 = 0, which max raises to 1.
    return std::max<int>(1, static_cast<int>((entries + CREDITS_PER_PAGE - 1) / CREDITS_PER_PAGE));
}

std::vector<CreditEntry> credits_page(const std::vector<CreditEntry>& credits, int page) {
    page = std::clamp(page, 0, credits_page_count(credits.size()) - 1);
    // With 45 credits, page 2 starts at 40 and ends at 45, since min cuts the last page short.
    const std::size_t begin = static_cast<std::size_t>(page) * CREDITS_PER_PAGE;
    const std::size_t end = std::min(credits.size(), begin + CREDITS_PER_PAGE);
    // After the clamp this holds only for an empty list, whose single page has nothing on it.
    if (begin >= end) {
        return {};
    }
    return {credits.begin() + static_cast<std::ptrdiff_t>(begin),
            credits.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace kelvaro
