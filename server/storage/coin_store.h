#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/storage/database.h"
#include "services/wave_rules.h"

namespace kelvaro::server {

// How fast a run can really earn: the limits a kill or wave report is held against.
struct CoinPace {
    // Bots spawn at most every 150 ms (a boss pays 5): a player's kill coins refill at this
    // rate up to the allowance, one budget per player, so starting new sessions gains nothing.
    double kill_coins_per_second = 8.0;
    std::int64_t kill_coin_allowance = 50;  // one batch in flight plus a boss or two
    double seconds_per_spawn = MIN_BOT_SPAWN_INTERVAL_MS / 1000.0;  // the shortest spawn interval
    double seconds_between_waves = WAVE_PAUSE_MS / 1000.0;  // every new wave begins with a pause
    double grace_seconds = 60.0;  // the last kill batch may arrive after "session_end"
    // How far a wave claim may run ahead of the kill reports and still be held for them:
    // the client sends the bonus at once but its kills in batches (one waiting, one in
    // flight), and bots that reach the player leave without paying a coin.
    std::int64_t wave_claim_slack = 50;
};

// The least time a run needs from its start to reach wave `wave`: every bot of each earlier
// wave spawned at the shortest interval, and the pause before each wave after the first.
double seconds_to_reach_wave(const CoinPace& pace, std::int64_t wave);

// The kill coins a session must have reported before wave `wave`'s bonus is paid: those of
// every bot of waves 1..wave-1, a boss counted at its 5 coins.
std::int64_t kill_coins_before_wave(std::int64_t wave);

// A reusable code pays an account at most this often per UTC day.
inline constexpr std::int64_t REUSABLE_CODE_USES_PER_DAY = 5;

// What a coin quest's completion leaves in the player's game sessions of the day: runs ended
// by the player (a death, "session_end"), or a run whose kill reports cover the waves before
// `amount`.
struct QuestEvidence {
    enum class Kind { EndedRuns, ReachedWave } kind;
    std::int64_t amount = 1;
};

// The result of one change to a balance. `refusal` is the reply's msg when !ok; `conflict`
// tells a refusal by the account's state (balance, ownership, already paid) from one of the
// request itself.
struct CoinOutcome {
    bool ok = false;
    std::int64_t balance = 0;
    std::string refusal;
    bool conflict = false;
    // A wave claim taken but not yet paid: it waits for the kill reports that cover it.
    bool held = false;
};

// The coin ledger is history, kept this long and trimmed by the housekeeping; balances live
// on the accounts and never depend on it.
inline constexpr double COIN_LEDGER_KEPT_SECONDS = 30.0 * 24 * 3600;
// Kill coins come in small claims, a few a second: consecutive ones of a player within this
// long share one ledger row (its amount their sum, its balance the latest, its time the
// first's), and so do their summer credits.
inline constexpr double KILL_LEDGER_BATCH_SECONDS = 60.0;

// Applies a change to a balance and writes its ledger row, inside the caller's transaction
// (for the stores whose own checks come first, such as code redemptions).
CoinOutcome apply_coin_change(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                              const std::string& reason, double now);

// Every coin change, each checked and applied in one transaction and written to the ledger
// with the balance after it, so two requests of one player can never both pass a check.
class CoinStore {
  public:
    CoinStore(Database& db, CoinPace pace = {}) : db_(db), pace_(pace) {}

    std::optional<std::int64_t> balance(std::int64_t player_id);

    // "kills": within the pace of the player's current session (its latest, running or
    // ended by the player within the grace period). Pays the session's held wave claims that
    // the new total covers.
    CoinOutcome credit_kills(std::int64_t player_id, std::int64_t amount, double now);
    // "wave:{n}" paying `amount` (the caller has checked it is the wave's bonus): once per
    // wave and session, not sooner than the session could have got there, and only once its
    // kill reports cover every bot of the waves before n. A claim at most `wave_claim_slack`
    // coins ahead of them is held (and paid by the kill report that covers it).
    CoinOutcome credit_wave(std::int64_t player_id, std::int64_t wave, std::int64_t amount,
                            double now);
    // "code:{code}": a known, unexpired code whose coins are `amount`, once per account for
    // one-time codes, REUSABLE_CODE_USES_PER_DAY times a day for reusable ones.
    CoinOutcome credit_code(std::int64_t player_id, const std::string& code, std::int64_t amount,
                            double now);
    // "quest:{id}" (the caller has checked today's draw and the reward): once per day, and
    // only when the player's game sessions of `day` show `evidence`.
    CoinOutcome credit_quest(std::int64_t player_id, const std::string& quest_id,
                             const std::string& day, std::int64_t amount,
                             const QuestEvidence& evidence, double now);

    // A purchase at the price the caller took from the server's own table. A weapon is added
    // to the account's weapons; ammunition needs the weapon ("Pistol" is always owned).
    CoinOutcome debit_weapon(std::int64_t player_id, const std::string& weapon, std::int64_t amount,
                             double now);
    CoinOutcome debit_ammo(std::int64_t player_id, const std::string& weapon, std::int64_t amount,
                           double now);

    // Operator corrections and tests: any signed change, never below zero.
    CoinOutcome adjust(std::int64_t player_id, std::int64_t amount, const std::string& reason,
                       double now);

    // Drops ledger rows older than COIN_LEDGER_KEPT_SECONDS, at most `batch` at a time; the
    // number dropped.
    int prune_ledger(double now, int batch = 5000);

  private:
    Database& db_;
    CoinPace pace_;
};

}  // namespace kelvaro::server
