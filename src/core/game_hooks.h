#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

// The calls a run makes into subsystems that live outside the core, grouped by the subsystem
// that provides them: each group is filled in exactly one wiring function, named above it.
// An unset hook means that subsystem is not present, and the run goes on without it.

// This machine's own sound, player sprite, key bindings and login flag.
// Provider: `wire_local_hooks` (core/local_hooks.cpp), called by `start_client`.
struct LocalRunHooks {
    std::function<void(const std::string& sound)> play_sound;
    std::function<void()> stop_music;
    std::function<void(const std::string& color)> recolor_player_sprite;
    // The key bindings rebuilt from the settings after a run start's settings load, whether
    // the load worked or not.
    std::function<void()> rebuild_controls;
    // Whether somebody is logged in.
    std::function<bool()> is_logged_in;
};

// The online session: coin ledger, account and the backend game session.
// Provider: `wire_online` (online/online_wiring.cpp).
struct OnlineRunHooks {
    std::function<void(bool force)> flush_kill_coin_batch;
    std::function<void(std::int64_t amount, const std::string& reason, bool batch)> earn_coins;
    // The blocking settings load of a run start.
    std::function<void()> load_player_settings;
    // `start_game_session` returns the new id, nothing when no session is wanted (offline,
    // nobody logged in), and throws on failure.
    std::function<std::optional<std::string>(const std::string& map, const Json& events)>
        start_game_session;
    // Called at death with the run's session id, final score and level. Returns whether the
    // end was reported (whatever the reply); false leaves the session id in place.
    std::function<bool(const std::string& session_id, std::int64_t score, int level)>
        end_game_session;
};

// Daily quests and the summer event.
// Provider: the economy subsystem's wiring (`wire_shop`, economy/shop_wiring.cpp, fills the
// summer hooks).
struct EconomyRunHooks {
    // One quest event with an amount, and the end of a run.
    std::function<void(const std::string& event, double amount)> quest_event;
    std::function<void(int wave, std::int64_t score)> quest_session_ended;
    std::function<bool()> summer_event_active;
    // The summer login bonus; the login flow calls it once the record's hats are in.
    std::function<void()> grant_summer_login_bonus;
};

struct GameHooks {
    LocalRunHooks local;
    OnlineRunHooks online;
    EconomyRunHooks economy;
};

}  // namespace kelvaro
