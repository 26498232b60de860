/*
 * Keeps the players of a match in arrival order and sets up the values a match starts from. Times
 * come from the caller.
 */
#include "match/match_state.h"

#include <algorithm>
#include <cmath>

namespace kelvaro {

IntRect MatchEnemy::rect() const {
    return IntRect{static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)), w, h};
}

MatchPlayer* MatchRoster::find(const std::string& name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&name](const auto& entry) { return entry.first == name; });
    return it == entries_.end() ? nullptr : &it->second;
}

const MatchPlayer* MatchRoster::find(const std::string& name) const {
    return const_cast<MatchRoster*>(this)->find(name);
}

MatchPlayer& MatchRoster::put(const std::string& name, MatchPlayer player) {
    // Overwriting in place keeps the player's turn in the order. A new name may make the vector
    // grow, and pointers from earlier find() calls are then invalid.
    if (MatchPlayer* existing = find(name)) {
        *existing = std::move(player);
        return *existing;
    }
    entries_.emplace_back(name, std::move(player));
    return entries_.back().second;
}

void MatchState::notify(std::string text, Rgb color, double now) {
    notifications.push_back(MatchNotice{std::move(text), now, color});
}

MatchState new_match_state(double now) {
    MatchState state;
    // Starting both clocks at `now` puts the first enemy 1.4 s and the first power-up 15 s after
    // the start.
    state.last_enemy_spawn = now;
    state.last_power_up_spawn = now;
    return state;
}

std::pair<double, double> match_start_position(int width, int height) {
    return {static_cast<double>(width / 2),
            static_cast<double>((TOP_BAR_HEIGHT + height - BOTTOM_BAR_HEIGHT) / 2)};
}

}  // namespace kelvaro
