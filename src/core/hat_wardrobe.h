#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvaro {

// The hats and the summer login date of the player: saved with the progress record, taken
// from the account record at login, cleared at sign-out. Main thread only.
struct HatWardrobe {
    std::vector<std::string> owned_hats;
    std::optional<std::string> equipped_hat;
    std::string last_summer_login;  // "YYYY-MM-DD" of the last login bonus, or empty
};

// Sign-out: no hats are worn or owned until the next login brings them.
inline void clear_account_hats(HatWardrobe& hats) {
    hats.owned_hats.clear();
    hats.equipped_hat.reset();
}

}  // namespace kelvaro
