#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backend/earn_outcome.h"
#include "platform/json_store.h"

namespace kelvaro {

// The calls a run makes into the parts of the game outside the core. Each port is an interface
// that one subsystem implements and its wiring plugs into `RunPorts`; until then the port is a
// null object that does nothing, and the run goes on without that subsystem.

// This machine's own sound, player sprite, key bindings and login flag.
// Implemented by `LocalPlayer` (core/local_player.h), plugged in by `start_client`.
class LocalPlayerPort {
  public:
    virtual ~LocalPlayerPort() = default;
    virtual void play_sound(const std::string& sound) = 0;
    virtual void stop_music() = 0;
    virtual void recolor_player_sprite(const std::string& color) = 0;
    // The key bindings rebuilt from the settings after a run start's settings load, whether
    // the load worked or not.
    virtual void rebuild_controls() = 0;
    virtual bool is_logged_in() const = 0;
};

// The online session: coin ledger, account settings and the backend game session.
// Implemented by `OnlineSession` (online/online_wiring.cpp), plugged in by `wire_online`.
class OnlineRunPort {
  public:
    virtual ~OnlineRunPort() = default;
    virtual void earn_coins(std::int64_t amount, const std::string& reason, bool batch) = 0;
    // One earning whose outcome the caller must show (a quest reward): `settled` hears it, on
    // whatever thread the answer comes.
    virtual void earn_coins_settled(std::int64_t amount, const std::string& reason,
                                    EarnSettled settled) = 0;
    virtual void flush_kill_coin_batch(bool force) = 0;
    // The blocking settings load of a run start.
    virtual void load_player_settings() = 0;
    // The new session's id; nothing when no session is wanted (offline, nobody logged in).
    // Throws on failure.
    virtual std::optional<std::string> start_game_session(const std::string& map,
                                                          const Json& events) = 0;
    // Called at death with the run's session id, final score and level. Returns whether the
    // end was reported (whatever the reply); false leaves the session id in place.
    virtual bool end_game_session(const std::string& session_id, std::int64_t score, int level) = 0;
};

// What the daily quests count: one event with an amount, and the end of a run.
// Implemented by `QuestEventReporter` (economy/quests_wiring.cpp), plugged in by `wire_quests`.
class QuestEventsPort {
  public:
    virtual ~QuestEventsPort() = default;
    virtual void quest_event(const std::string& event, double amount) = 0;
    virtual void run_ended(int wave, std::int64_t score) = 0;
};

// The summer event. Implemented by `ShopModule` (economy/shop_wiring.cpp), plugged in by
// `wire_shop`.
class SummerEventPort {
  public:
    virtual ~SummerEventPort() = default;
    virtual bool active() const = 0;
    // The summer login bonus; the login flow calls it once the record's hats are in.
    virtual void grant_login_bonus() = 0;
};

// The null objects: what a run sees of a subsystem that is not present. Tests derive from
// them to record the calls they care about.
class NoLocalPlayer : public LocalPlayerPort {
  public:
    void play_sound(const std::string&) override {}
    void stop_music() override {}
    void recolor_player_sprite(const std::string&) override {}
    void rebuild_controls() override {}
    bool is_logged_in() const override { return false; }
};

class NoOnlineRun : public OnlineRunPort {
  public:
    void earn_coins(std::int64_t, const std::string&, bool) override {}
    void earn_coins_settled(std::int64_t, const std::string&, EarnSettled settled) override {
        settled(EarnOutcome::kept_locally, "");
    }
    void flush_kill_coin_batch(bool) override {}
    void load_player_settings() override {}
    std::optional<std::string> start_game_session(const std::string&, const Json&) override {
        return std::nullopt;
    }
    bool end_game_session(const std::string&, std::int64_t, int) override { return false; }
};

class NoQuestEvents : public QuestEventsPort {
  public:
    void quest_event(const std::string&, double) override {}
    void run_ended(int, std::int64_t) override {}
};

class NoSummerEvent : public SummerEventPort {
  public:
    bool active() const override { return false; }
    void grant_login_bonus() override {}
};

// The ports a run talks to; each starts as its null object.
struct RunPorts {
    std::shared_ptr<LocalPlayerPort> local = std::make_shared<NoLocalPlayer>();
    std::shared_ptr<OnlineRunPort> online = std::make_shared<NoOnlineRun>();
    std::shared_ptr<QuestEventsPort> quests = std::make_shared<NoQuestEvents>();
    std::shared_ptr<SummerEventPort> summer = std::make_shared<NoSummerEvent>();
};

}  // namespace kelvaro
