#include "social/social_state.h"

namespace kelvaro {

void SocialState::forget_account() {
    for (Guarded<Json>* list : {&friends_cache, &friend_incoming_cache, &friend_outgoing_cache,
                                &online_players_cache, &friend_search_results}) {
        list->set(Json::array());
    }
    friends_last_fetch = 0.0;
    friends_generation += 1;  // a refresh under way for the last account counts for nothing
    friends_message.set("");
    friends_refresh_message.set("");
    friend_active_tab = FRIENDS_TAB;
    friend_list_scroll = 0;
    friend_search_query.clear();
    friend_search_last_query.set("");
    friend_search_message.clear();
    friend_search_in_flight = false;  // its answer, when it comes, is for the last account
    friend_search_again = false;
    friend_action_in_flight = false;
    friend_search_focused = false;
    selected_profile_username.clear();
    profile_return = GameState::FRIENDS;
    selected_profile.reset();
    profile_message.clear();
    report_modal_open = false;
    report_modal_target.clear();
    report_modal_reason.reset();
    report_modal_message.set("");
    report_modal_message_timer = 0;
}

}  // namespace kelvaro
