#pragma once

#include <SDL_rect.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/game_types.h"
#include "platform/account_bound.h"
#include "platform/guarded.h"
#include "platform/json_store.h"

namespace kelvaro {

inline constexpr std::size_t FRIEND_SEARCH_LIMIT = 32;  // characters
inline constexpr int FRIENDS_TAB = 0;
inline constexpr int REQUESTS_TAB = 1;
inline constexpr int ONLINE_TAB = 2;

// Friends, the profile screen and the report dialog. The five lists are replaced whole: the
// background refresh and the push listener write them from their threads, the screens read
// copies. Everything else but the report's status is the main thread's.
struct SocialState final : AccountBound {
    Guarded<Json> friends_cache{Json::array()};
    Guarded<Json> friend_incoming_cache{Json::array()};
    Guarded<Json> friend_outgoing_cache{Json::array()};
    Guarded<Json> online_players_cache{Json::array()};
    Guarded<Json> friend_search_results{Json::array()};
    std::atomic<double> friends_last_fetch{0.0};  // seconds since the epoch; 0: never or stale
    Guarded<std::string> friends_message;
    Guarded<std::string> friends_refresh_message;  // the last text a refresh put there
    std::atomic<bool> friends_refreshing{false};
    // Bumped by every invalidation, so a refresh that was under way then does not count as
    // fresh afterwards.
    std::atomic<std::uint64_t> friends_generation{0};

    int friend_active_tab = FRIENDS_TAB;
    int friend_list_scroll = 0;  // rows of the Friends or Online list scrolled past
    std::string friend_search_query;
    Guarded<std::string> friend_search_last_query;
    std::string friend_search_message;
    // A search is out; a newer query typed meanwhile goes out when its answer is in.
    bool friend_search_in_flight = false;
    bool friend_action_in_flight = false;  // a friend action waits for its answer
    bool friend_search_again = false;
    bool friend_search_focused = false;
    // Where the tabs and the search field were drawn, for the click events of the next pass.
    std::array<SDL_Rect, 3> friend_tab_rects{};
    SDL_Rect friend_search_rect{};

    std::string selected_profile_username;
    // Where the profile screen's Back and Escape lead: the screen it was opened from.
    GameState profile_return = GameState::FRIENDS;
    // {"profile": the backend's profile object, "relationship": text}, or none.
    std::optional<Json> selected_profile;
    std::string profile_message;

    bool report_modal_open = false;
    std::string report_modal_target;
    std::optional<std::string> report_modal_reason;
    Guarded<std::string> report_modal_message;                 // written by the report's thread
    std::atomic<std::uint64_t> report_modal_message_timer{0};  // ms tick until it shows

    void forget_account() override;
};

}  // namespace kelvaro
