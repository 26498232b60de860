#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

// The calls a run makes into subsystems that live outside the core: the coin ledger, the
// quest tracker, the summer event, audio, the player's settings and the backend game
// session. Each is optional; an unset hook means that subsystem is not present, and the
// run goes on without it.
struct GameHooks {
    // Coin ledger.
    std::function<void(bool force)> flush_kill_coin_batch;
    std::function<void(std::int64_t amount, const std::string& reason, bool batch)> earn_coins;
    // Quest tracker: one event with an amount, and the end of a run.
    std::function<void(const std::string& event, double amount)> quest_event;
    std::function<void(int wave, std::int64_t score)> quest_session_ended;
    std::function<bool()> summer_event_active;
    // Audio.
    std::function<void(const std::string& sound)> play_sound;
    std::function<void()> stop_music;
    // Account: whether somebody is logged in; the blocking settings load of a run start and
    // the key bindings rebuilt from the settings after it, whether the load worked or not.
    std::function<bool()> is_logged_in;
    std::function<void()> load_player_settings;
    std::function<void()> rebuild_controls;
    std::function<void(const std::string& color)> recolor_player_sprite;
    // Backend game session. `start_game_session` returns the new id, nothing when no session
    // is wanted (offline, nobody logged in), and throws on failure.
    std::function<std::optional<std::string>(const std::string& map, const Json& events)>
        start_game_session;
    // Called at death with the run's session id, final score and level. Returns whether the
    // end was reported (whatever the reply); false leaves the session id in place.
    std::function<bool(const std::string& session_id, std::int64_t score, int level)>
        end_game_session;
};

}  // namespace kelvaro
