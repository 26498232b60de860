/*
 * Aborts a debug build, naming `what`, when the caller is not on the owner thread; with `NDEBUG`
 * defined the check compiles to nothing.
 */
#include "core/screen_state.h"

#include <cstdio>
#include <cstdlib>

namespace kelvaro {

void ScreenState::require_game_thread([[maybe_unused]] const char* what) const {
#ifndef NDEBUG
    if (!on_owner_thread()) {
        std::fprintf(stderr,
                     "kelvaro: %s from a thread other than the game's own; post it to the "
                     "main-thread inbox instead\n",
                     what);
        std::abort();
    }
#endif
}

}  // namespace kelvaro
