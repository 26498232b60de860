/*
 * Sets up a whole run for tests without real time, sound or network. The constructor hooks
 * scripted doubles into the ports, and their callbacks write to the lists and counters that a test
 * reads afterwards. A test calls reset() to start the run, arranges the game state it cares about,
 * then lets frame() advance the clock and run one update.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/game_session.h"
#include "core/wave_simulation.h"
#include "platform/clock.h"
#include "support/run_port_doubles.h"

namespace kelvaro::test {

// A run driven by a manual clock and a seeded engine, with every hook recording its calls.
struct SimRun {
    ManualClock clock{10'000};
    RandomEngine rng{12345};
    RunPorts ports;
    GameSession game;
    std::vector<std::pair<std::string, double>> quest_events;
    std::vector<std::pair<std::int64_t, std::string>> coins;  // amount, reason (+"*" batched)
    std::vector<std::string> sounds;
    bool summer = false;
    int session_ends = 0;
    bool session_end_reported = true;  // false: the session end had nothing to send

    // The callbacks capture this, so a SimRun must stay where it was built: those of a copy would
    // still write to the old object.
    SimRun() {
        scripted<ScriptedQuestEvents>(ports.quests).on_quest_event =
            [this](const std::string& e, double a) { quest_events.emplace_back(e, a); };
        auto& online = scripted<ScriptedOnlineRun>(ports.online);
        online.on_earn_coins = [this](std::int64_t amount, const std::string& reason, bool batch) {
            coins.emplace_back(amount, batch ? reason + "*" : reason);
        };
        online.on_end_game_session = [this](const std::string&, std::int64_t, int) {
            ++session_ends;
            return session_end_reported;
        };
        local().on_play_sound = [this](const std::string& s) { sounds.push_back(s); };
        scripted<ScriptedSummerEvent>(ports.summer).on_active = [this] { return summer; };
    }

    SimulationEnv env() { return SimulationEnv{clock, rng, ports}; }
    ScriptedLocalPlayer& local() { return scripted<ScriptedLocalPlayer>(ports.local); }
    void reset() { reset_game(game, RunMode::Single, env()); }
    // One frame at 60 per second (16 or 17 ms).
    void frame() {
        // Three frames take 17 + 17 + 16 = 50 ms, so 60 frames take exactly one second.
        clock.advance_ms(frame_ms_[frame_index_++ % 3]);
        update_game(game, env());
    }
    // Needs at least one player, which reset() places.
    IntRect& player() { return game.world.players.front(); }
    // Writes no health entry; a test that needs one adds it by id. The reference points into the
    // bot list, so copy the id before that list changes.
    Bot& add_bot(IntRect rect) {
        game.world.bots.push_back(Bot{rect, game.wave.next_bot_id++});
        return game.world.bots.back();
    }
    int count_quest(const std::string& name) const {
        int n = 0;
        for (const auto& [e, a] : quest_events)
            n += e == name ? 1 : 0;
        return n;
    }

  private:
    int frame_ms_[3] = {17, 17, 16};
    int frame_index_ = 0;
};

}  // namespace kelvaro::test
