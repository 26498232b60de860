/*
 * Doubles for the run ports, each derived from a null object, so a method not overridden here
 * keeps the base's behaviour. An override checks its std::function member and, with none set,
 * falls back to what is written here instead of calling the base. scripted() places a double in
 * the slot that holds the port and returns a reference, through which the test then sets the
 * members.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/run_ports.h"

namespace kelvaro::test {

// Run ports whose calls a test scripts: a call left unset does what the null object does.
struct ScriptedLocalPlayer : NoLocalPlayer {
    std::function<void(const std::string&)> on_play_sound;
    std::function<void()> on_stop_music;
    std::function<void(const std::string&)> on_recolor_player_sprite;

    void play_sound(const std::string& sound) override {
        if (on_play_sound)
            on_play_sound(sound);
    }
    void stop_music() override {
        if (on_stop_music)
            on_stop_music();
    }
    void recolor_player_sprite(const std::string& color) override {
        if (on_recolor_player_sprite)
            on_recolor_player_sprite(color);
    }
};

struct ScriptedOnlineRun : NoOnlineRun {
    std::function<void(std::int64_t, const std::string&, bool)> on_earn_coins;
    std::function<void(bool)> on_flush_kill_coin_batch;
    std::function<void()> on_load_player_settings;
    std::function<std::optional<std::string>(const std::string&, const Json&)>
        on_start_game_session;
    std::function<bool(const std::string&, std::int64_t, int)> on_end_game_session;

    void earn_coins(std::int64_t amount, const std::string& reason, bool batch) override {
        if (on_earn_coins)
            on_earn_coins(amount, reason, batch);
    }
    // Recorded as an earning, answered as the script says (kept locally unless told).
    EarnOutcome settled_outcome = EarnOutcome::kept_locally;
    // Goes through on_earn_coins with batch false, so one script sees both kinds of earning. The
    // callback runs after the script and before this method returns, so the script may still
    // change settled_outcome for this very call. Earning 50 with nothing set just calls settled
    // with kept_locally and an empty string.
    void earn_coins_settled(std::int64_t amount, const std::string& reason,
                            EarnSettled settled) override {
        if (on_earn_coins)
            on_earn_coins(amount, reason, false);
        settled(settled_outcome, "");
    }
    void flush_kill_coin_batch(bool force) override {
        if (on_flush_kill_coin_batch)
            on_flush_kill_coin_batch(force);
    }
    void load_player_settings() override {
        if (on_load_player_settings)
            on_load_player_settings();
    }
    std::optional<std::string> start_game_session(const std::string& map,
                                                  const Json& events) override {
        return on_start_game_session ? on_start_game_session(map, events) : std::nullopt;
    }
    bool end_game_session(const std::string& id, std::int64_t score, int level) override {
        return on_end_game_session ? on_end_game_session(id, score, level) : false;
    }
};

struct ScriptedQuestEvents : NoQuestEvents {
    std::function<void(const std::string&, double)> on_quest_event;

    void quest_event(const std::string& event, double amount) override {
        if (on_quest_event)
            on_quest_event(event, amount);
    }
};

struct ScriptedSummerEvent : NoSummerEvent {
    std::function<bool()> on_active;

    // Inactive until a script is set, which is then asked again on each call, so the answer can
    // change mid-run.
    bool active() const override { return on_active && on_active(); }
};

// The scripted double in `slot`, put there first if the slot holds something else.
template <typename Scripted, typename Port>
Scripted& scripted(std::shared_ptr<Port>& slot) {
    // A second call for the same slot finds the first double and keeps the members already set on
    // it. An empty slot gives a null cast and gets a new double.
    if (auto* existing = dynamic_cast<Scripted*>(slot.get())) {
        return *existing;
    }
    auto double_ = std::make_shared<Scripted>();
    // Taken before the move, which leaves double_ null. The reference stays valid while the slot,
    // or another shared_ptr, holds the double.
    Scripted& ref = *double_;
    slot = std::move(double_);
    return ref;
}

}  // namespace kelvaro::test
