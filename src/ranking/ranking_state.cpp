#include "ranking/ranking_state.h"

namespace kelvaro {

void RankingState::forget_account() {
    poll_card_page = 0;
    voted_polls.set({});
    poll_vote_in_flight.set({});
    polls_message.set("");
    cached_polls.set(std::nullopt);  // loaded again for the next account
    polls_last_fetch = 0.0;
}

}  // namespace kelvaro
