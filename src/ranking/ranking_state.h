#pragma once

#include <SDL_rect.h>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/account_bound.h"
#include "platform/guarded.h"
#include "services/credits_helpers.h"
#include "services/leaderboard_rules.h"
#include "services/poll_rules.h"

namespace kelvaro {

inline constexpr double LEADERBOARD_REFRESH_INTERVAL = 30.0;  // seconds
inline constexpr double POLLS_REFRESH_INTERVAL = 15.0;        // seconds

// The leaderboard, the polls with this run's votes, the credits and the information screen.
// The loads and votes replace the caches whole (or one poll inside `cached_polls`, under its
// lock) from their threads; the main thread reads them by copy. Null: not loaded.
struct RankingState final : AccountBound {
    Guarded<std::optional<std::vector<LeaderboardRow>>> cached_leaderboard;
    std::atomic<bool> leaderboard_loading{false};
    // Bumped when the cache is cleared: a load started before lands nowhere.
    std::atomic<std::uint64_t> leaderboard_generation{0};
    std::atomic<double> leaderboard_last_fetch{0.0};  // seconds since the epoch
    SDL_Rect leaderboard_back_button_rect{};          // as last drawn

    Guarded<std::optional<std::vector<Poll>>> cached_polls;
    std::atomic<bool> polls_loading{false};
    std::atomic<double> polls_last_fetch{0.0};
    // Poll id (as text) -> the option chosen, for votes accepted during this run.
    Guarded<std::map<std::string, Json>> voted_polls;
    Guarded<std::set<std::string>> poll_vote_in_flight;
    Guarded<std::string> polls_message;
    // Which page of a poll's answers the menu's card shows when they do not all fit
    // (main thread).
    int poll_card_page = 0;

    Guarded<std::optional<std::vector<CreditEntry>>> cached_credits;
    std::atomic<bool> credits_loading{false};  // set once, never cleared: one load per run

    int info_active_tab = 0;  // kept between visits; BACK resets it
    int credits_page = 0;

    // The votes and their messages are the account's; the lists are everybody's.
    void forget_account() override;
};

}  // namespace kelvaro
