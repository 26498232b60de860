#include "backend/online_state.h"

#include "backend/login.h"

namespace kelvaro {

std::string OnlineState::token() const {
    return text_field(current_player_data.get(), "token");
}

}  // namespace kelvaro
