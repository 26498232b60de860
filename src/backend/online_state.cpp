/*
 * Both accessors read the guarded player record through text_field, so a missing field gives empty
 * text.
 */
#include "backend/online_state.h"

#include "backend/login.h"

namespace kelvaro {

std::string OnlineState::token() const {
    return text_field(current_player_data.get(), "token");
}

std::string OnlineState::account_rank() const {
    return current_player_data.with([](const Json& record) { return text_field(record, "rank"); });
}

}  // namespace kelvaro
