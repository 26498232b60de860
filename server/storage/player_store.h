#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_store.h"
#include "server/storage/database.h"

namespace kelvaro::server {

// One account row. The password hash never leaves the server.
// The largest score (and count of a run's kills or power-ups) and level an account holds.
inline constexpr std::int64_t SCORE_MAX = 1'000'000'000'000;
inline constexpr std::int64_t LEVEL_MAX = 1'000'000'000;

struct PlayerRow {
    std::int64_t id = 0;
    std::string username;
    std::string password_hash;
    std::string rank = "player";
    std::string color = "blue";
    std::int64_t level = 1;
    std::int64_t xp = 0;
    std::int64_t score = 0;
    std::int64_t coins = 0;
    std::int64_t summer_coins = 0;
    Json owned_weapons = Json::array();
    Json owned_hats = Json::array();
    std::optional<std::string> equipped_hat;
    std::string about;
    bool banned = false;
    std::string ban_reason;
    std::string ban_admin;
    std::optional<double> ban_expires;  // epoch seconds; null = permanent
};

// What a progress save may change. Coins and weapons are not here: the coin API owns them.
struct ProgressUpdate {
    std::int64_t score = 0;
    std::int64_t level = 1;
    std::string color = "blue";
    std::int64_t summer_coins = 0;
    Json owned_hats = Json::array();
    std::optional<std::string> equipped_hat;
};

struct BanDetails {
    std::string reason;
    std::string admin;
    std::optional<double> expires;  // null = permanent
};

// Accounts in the players table. Names are unique without regard to case.
class PlayerStore {
  public:
    explicit PlayerStore(Database& db) : db_(db) {}

    // False when the name is taken.
    bool create(const std::string& username, const std::string& password_hash,
                const std::string& hwid, double now);
    std::optional<PlayerRow> find(const std::string& username);
    std::optional<PlayerRow> find_by_id(std::int64_t player_id);
    // Highest score first.
    std::vector<PlayerRow> list_by_score(int limit);

    void record_login(std::int64_t player_id, const std::string& hwid, double now);
    // Each returns false when no such player exists.
    bool set_rank(const std::string& username, const std::string& rank);
    bool set_level(const std::string& username, std::int64_t level);
    // Banning also ends every session of the player.
    bool ban(const std::string& username, const BanDetails& ban);
    bool unban(const std::string& username);

    void update_progress(std::int64_t player_id, const ProgressUpdate& progress);

    // The About Me text as shown to others; false when no such player exists.
    bool set_about(std::int64_t player_id, const std::string& about);

    Json load_settings(std::int64_t player_id);
    void save_settings(std::int64_t player_id, const std::string& settings_json);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
