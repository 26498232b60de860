#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvaro {

// The hats and the summer login date of the player (saved with the progress record, taken
// from the account record at login, cleared at sign-out), and the Shop screen's own values.
// Main thread only.
struct ShopState {
    std::vector<std::string> owned_hats;
    std::optional<std::string> equipped_hat;
    std::string last_summer_login;  // "YYYY-MM-DD" of the last login bonus, or empty

    int shop_active_tab = 0;  // 0 Weapons, 1 Ammo, 2 Summer; kept across visits
    int shop_summer_scroll_offset = 0;
};

// Sign-out: no hats are worn or owned until the next login brings them.
inline void clear_account_hats(ShopState& shop) {
    shop.owned_hats.clear();
    shop.equipped_hat.reset();
}

}  // namespace kelvaro
