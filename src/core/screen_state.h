#pragma once

#include <atomic>
#include <thread>

#include "core/game_types.h"

namespace kelvaro {

// The screen in `game_state`. Any thread may read it; only the game's own thread may change it
// (background threads post to the main-thread inbox instead). A change from any other thread
// is a fault: a debug build stops at once, naming it.
class ScreenState {
  public:
    explicit ScreenState(GameState initial = GameState::LOGIN) : state_(initial) {}
    ScreenState(const ScreenState&) = delete;

    GameState load() const { return state_.load(); }
    operator GameState() const { return load(); }  // NOLINT: read as the value it holds

    ScreenState& operator=(GameState next) {
        require_game_thread("a screen change");
        state_.store(next);
        return *this;
    }

    // The thread that calls this owns the game from now on (the main loop's, once it runs).
    void claim_for_this_thread() { owner_.store(std::this_thread::get_id()); }
    bool on_owner_thread() const { return owner_.load() == std::this_thread::get_id(); }
    // The other writers of the game's state call this too (`what` names them in the report).
    void require_game_thread(const char* what) const;

  private:
    std::atomic<GameState> state_;
    std::atomic<std::thread::id> owner_{std::this_thread::get_id()};
};

}  // namespace kelvaro
