#include "core/screen_state.h"

#include <cstdio>
#include <cstdlib>

namespace kelvaro {

void ScreenState::check_owner() const {
#ifndef NDEBUG
    if (!on_owner_thread()) {
        std::fputs("kelvaro: a screen change from a thread other than the game's own; post it "
                   "to the main-thread inbox instead\n",
                   stderr);
        std::abort();
    }
#endif
}

}  // namespace kelvaro
