/*
 * Registers the settings screen's account data at construction, clears account data on sign-out
 * and shuts down on destruction.
 */
#include "core/client.h"

#include "core/app_shell.h"

namespace kelvaro {

Client::Client(Clock& clock_, RandomEngine rng_) : clock(clock_), rng(std::move(rng_)) {
    account_bound.add(&settings_screen);
}

void Client::forget_account() {
    game.game_state.require_game_thread("forgetting the account");
    for (AccountBound* part : account_bound.snapshot()) {
        part->forget_account();
    }
}

Client::~Client() {
    // Members still exist here, so threads stop before their data goes.
    shutdown_client(*this);
}

}  // namespace kelvaro
