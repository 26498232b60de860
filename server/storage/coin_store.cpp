/*
 * Changes player balances and writes each change to the coin ledger, after checking that the
 * player could have earned or can afford it. The public methods open a write transaction, run
 * their checks, and commit only when the whole change succeeded; a refusal returns without
 * committing. Balance changes go through one shared step that updates the player, the ledger and
 * the summer credit together. Kill coins and wave bonuses are held against the player's latest
 * game session: reported kills raise its total, and that total releases wave bonuses that were
 * claimed early.
 */
#include "server/storage/coin_store.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/json_store.h"
#include "server/storage/game_session_store.h"
#include "server/storage/summer_credits.h"
#include "services/wave_rules.h"

namespace kelvaro::server {

namespace {

CoinOutcome refused(std::string msg, bool conflict = false) {
    CoinOutcome outcome;
    outcome.refusal = std::move(msg);
    outcome.conflict = conflict;
    return outcome;
}

std::optional<std::int64_t> read_balance(SQLite::Database& db, std::int64_t player_id) {
    SQLite::Statement query(db, "SELECT coins FROM players WHERE id = ?");
    query.bind(1, player_id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getInt64();
}

// The player's newest ledger row when it is a batch of kill coins still open for more.
std::optional<std::int64_t> open_kill_row(SQLite::Database& db, std::int64_t player_id,
                                          double now) {
    // Only the newest row is considered, so any other coin change in between closes the batch and
    // the ledger keeps its order. The age is measured from the row's `at`, which merging leaves
    // alone, so the window runs from the first credit and does not slide.
    SQLite::Statement query(
        db, "SELECT id, reason, at FROM coin_ledger WHERE player_id = ? ORDER BY id DESC LIMIT 1");
    query.bind(1, player_id);
    if (!query.executeStep() || query.getColumn(1).getString() != "kills" ||
        now - query.getColumn(2).getDouble() >= KILL_LEDGER_BATCH_SECONDS) {
        return std::nullopt;
    }
    return query.getColumn(0).getInt64();
}

void write_ledger_row(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                      const std::string& reason, std::int64_t balance, double now) {
    if (reason == "kills") {
        if (const auto row = open_kill_row(db, player_id, now)) {
            // The amount adds up while the balance is replaced, so the row still shows the balance
            // after its last credit: 5 coins at balance 105 plus 3 more become 8 coins at balance
            // 108.
            SQLite::Statement merge(
                db, "UPDATE coin_ledger SET amount = amount + ?, balance = ? WHERE id = ?");
            merge.bind(1, amount);
            merge.bind(2, balance);
            merge.bind(3, *row);
            merge.exec();
            return;
        }
    }
    SQLite::Statement ledger(
        db,
        "INSERT INTO coin_ledger (player_id, amount, reason, balance, at) VALUES (?, ?, ?, ?, ?)");
    ledger.bind(1, player_id);
    ledger.bind(2, amount);
    ledger.bind(3, reason);
    ledger.bind(4, balance);
    ledger.bind(5, now);
    ledger.exec();
}

// Applies the change and writes the ledger row; inside the caller's transaction.
CoinOutcome apply(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                  const std::string& reason, double now) {
    // `amount` is signed and nothing here stops the balance from going below zero, so callers that
    // take coins must compare it with the balance first. The new balance is computed here and
    // written as an absolute value, which is correct only while the caller's write transaction
    // keeps other writers out.
    const auto before = read_balance(db, player_id);
    if (!before) {
        return refused("Player not found");
    }
    const std::int64_t after = *before + amount;
    SQLite::Statement update(db, "UPDATE players SET coins = ? WHERE id = ?");
    update.bind(1, after);
    update.bind(2, player_id);
    update.exec();
    write_ledger_row(db, player_id, amount, reason, after, now);
    credit_summer_for_earning(db, player_id, amount, reason, now);
    CoinOutcome outcome;
    outcome.ok = true;
    outcome.balance = after;
    return outcome;
}

// The session kill coins and wave claims are held against: the player's latest, while it runs
// or for `grace` seconds after the player ended it, with the seconds it has been running (up
// to its end). A run idle past the time-out counts as closed even before the sweep closes it.
std::optional<std::pair<GameSessionRow, double>> current_session(SQLite::Database& db,
                                                                 std::int64_t player_id, double now,
                                                                 double grace) {
    // Only the latest session counts: once a new run has started, an earlier one can no longer
    // take late reports, even within its grace time. The id settles runs that started at the same
    // moment.
    SQLite::Statement query(db, std::string("SELECT ") + GAME_SESSION_COLUMNS +
                                    " FROM game_sessions WHERE player_id = ? "
                                    "ORDER BY started_at DESC, id DESC LIMIT 1");
    query.bind(1, player_id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    GameSessionRow session = read_game_session(query);
    double until = now;
    if (session.ended_at) {
        // A run the server closed gets no grace. For one the player ended at 1,000 with a grace of
        // 30, reports still count at 1,030 but not at 1,031.
        if (session.closed_by_server || *session.ended_at + grace < now) {
            return std::nullopt;
        }
        // The time after the end is not added, so the grace lets late reports in without raising
        // what the run could have earned.
        until = std::min(now, *session.ended_at);
    } else if (!session.running(now)) {
        return std::nullopt;
    }
    // Clamped so that a clock that went backwards gives zero seconds rather than a negative
    // allowance.
    return std::make_pair(std::move(session), std::max(0.0, until - session.started_at));
}

// An ended session is left untouched, so a late report within the grace time does not move its
// last activity, which the quest check reads.
void touch_session(SQLite::Database& db, std::int64_t session_id, double now) {
    SQLite::Statement touch(
        db, "UPDATE game_sessions SET last_activity_at = ? WHERE id = ? AND ended_at IS NULL");
    touch.bind(1, now);
    touch.bind(2, session_id);
    touch.exec();
}

// Pays the session's held wave claims that `kill_coins` now covers, lowest wave first; the
// outcome carries the balance after the last of them.
void pay_covered_waves(SQLite::Database& db, std::int64_t player_id, std::int64_t session_id,
                       std::int64_t kill_coins, double now, CoinOutcome& outcome) {
    // The covered waves are collected first and the query is closed before any update, because the
    // updates change the very `paid` column the query filters on.
    std::vector<std::pair<std::int64_t, std::int64_t>> covered;  // wave, amount
    {
        SQLite::Statement held(db,
                               "SELECT wave, amount FROM session_waves "
                               "WHERE session_id = ? AND paid = 0 ORDER BY wave");
        held.bind(1, session_id);
        while (held.executeStep()) {
            const std::int64_t wave = held.getColumn(0).getInt64();
            if (kill_coins_before_wave(wave) <= kill_coins) {
                covered.emplace_back(wave, held.getColumn(1).getInt64());
            }
        }
    }
    for (const auto& [wave, amount] : covered) {
        SQLite::Statement paid(
            db, "UPDATE session_waves SET paid = 1 WHERE session_id = ? AND wave = ?");
        paid.bind(1, session_id);
        paid.bind(2, wave);
        paid.exec();
        // Each payment replaces the outcome, so the caller must check `ok` again afterwards. With
        // no covered wave the outcome stays as it was passed in.
        outcome = apply(db, player_id, amount, "wave:" + std::to_string(wave), now);
    }
}

// Midnight UTC of the day that holds `now`: 1,000,000 / 86,400 is about 11.57, so the result is 11
// * 86,400 = 950,400.
double utc_day_start(double now) {
    return std::floor(now / 86400.0) * 86400.0;
}

// Reads `amount` according to the kind of evidence. For EndedRuns it is the number of runs the
// player ended today, leaving out those the server closed. Otherwise it is a wave, and one session
// active today must hold the kill coins of all waves before it. A run that began before midnight
// counts with its full total once it is active today.
bool quest_evidence_seen(SQLite::Database& db, std::int64_t player_id,
                         const QuestEvidence& evidence, double now) {
    const double day_start = utc_day_start(now);
    if (evidence.kind == QuestEvidence::Kind::EndedRuns) {
        SQLite::Statement ended(db,
                                "SELECT COUNT(*) FROM game_sessions WHERE player_id = ? "
                                "AND closed_by_server = 0 AND ended_at >= ? AND ended_at < ?");
        ended.bind(1, player_id);
        ended.bind(2, day_start);
        ended.bind(3, day_start + 86400.0);
        ended.executeStep();
        return ended.getColumn(0).getInt64() >= evidence.amount;
    }
    SQLite::Statement reached(db,
                              "SELECT COUNT(*) FROM game_sessions WHERE player_id = ? "
                              "AND kill_coins >= ? AND last_activity_at >= ?");
    reached.bind(1, player_id);
    reached.bind(2, kill_coins_before_wave(evidence.amount));
    reached.bind(3, day_start);
    reached.executeStep();
    return reached.getColumn(0).getInt64() > 0;
}

Json weapon_list(SQLite::Database& db, std::int64_t player_id) {
    SQLite::Statement query(db, "SELECT owned_weapons FROM players WHERE id = ?");
    query.bind(1, player_id);
    if (!query.executeStep()) {
        return Json::array();
    }
    // Parsing without exceptions turns malformed text into a value that is not an array, so it
    // reads as an empty list, just like a missing player.
    Json parsed = Json::parse(query.getColumn(0).getString(), nullptr, false);
    return parsed.is_array() ? parsed : Json::array();
}

// The Pistol belongs to everyone without being listed, so its ammo can be bought but the weapon
// itself cannot.
bool owns(const Json& weapons, const std::string& weapon) {
    return weapon == "Pistol" ||
           std::find(weapons.begin(), weapons.end(), Json(weapon)) != weapons.end();
}

// The player's kill-coin budget now (a token bucket), or null for no such player.
std::optional<double> kill_budget(SQLite::Database& db, std::int64_t player_id, double now,
                                  const CoinPace& pace) {
    SQLite::Statement query(
        db, "SELECT kill_coin_budget, kill_coin_budget_at FROM players WHERE id = ?");
    query.bind(1, player_id);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    // The stored budget refills with time up to the allowance, and a player without one starts
    // full. With an allowance of 100, a stored 40 and 2 coins per second, 20 seconds later it is
    // 80 and after 60 seconds it stops at 100. Nothing is written here; credit_kills stores what
    // is left.
    const double capacity = static_cast<double>(pace.kill_coin_allowance);
    if (query.getColumn(0).isNull() || query.getColumn(1).isNull()) {
        return capacity;
    }
    const double since = std::max(0.0, now - query.getColumn(1).getDouble());
    return std::min(capacity, query.getColumn(0).getDouble() + since * pace.kill_coins_per_second);
}

}  // namespace

// Gives the least time a run needs before `wave` can begin, by adding up the waves before it. A
// wave of n enemies takes n - 1 spawn gaps, and from wave 2 on the pause before the wave is added.
// Wave 1 therefore needs 0 seconds.
double seconds_to_reach_wave(const CoinPace& pace, std::int64_t wave) {
    const auto wave_seconds = [&pace](std::int64_t w) {
        const double spawns = static_cast<double>(enemies_for_wave(static_cast<int>(w)) - 1);
        return spawns * pace.seconds_per_spawn + (w >= 2 ? pace.seconds_between_waves : 0.0);
    };
    // Waves are full from wave 10 on, so only the ramp before it is added up one by one.
    const std::int64_t done = std::max<std::int64_t>(0, wave - 1);
    // For wave 12, 11 waves are done: the first 9 are added one by one and the other 2 are charged
    // as full waves. This keeps the loop short however large the claimed wave is.
    const std::int64_t ramp = std::min<std::int64_t>(done, 9);
    double seconds = 0;
    for (std::int64_t w = 1; w <= ramp; ++w) {
        seconds += wave_seconds(w);
    }
    return seconds + static_cast<double>(done - ramp) * wave_seconds(BOSS_WAVE_EVERY);
}

// Reaching a wave takes the kills of the waves before it, not its own, hence the minus one.
std::int64_t kill_coins_before_wave(std::int64_t wave) {
    return kill_coins_of_waves(wave - 1);
}

std::optional<std::int64_t> CoinStore::balance(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) { return read_balance(db, player_id); });
}

// Checks the report against two limits. The session's total may not exceed the allowance plus the
// rate times its running time: with 50 and 2 per second, a run of 100 seconds may hold 250 coins,
// so 240 plus 15 is refused. The player's budget runs across sessions, so starting a new run does
// not bring a fresh allowance. A report over either limit is refused whole, not cut down.
CoinOutcome CoinStore::credit_kills(std::int64_t player_id, std::int64_t amount, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        const auto current = current_session(db, player_id, now, pace_.grace_seconds);
        if (!current) {
            return refused("No running game session");
        }
        const auto& [session, seconds] = *current;
        const double allowed =
            static_cast<double>(pace_.kill_coin_allowance) + pace_.kill_coins_per_second * seconds;
        const auto budget = kill_budget(db, player_id, now, pace_);
        if (static_cast<double>(session.kill_coins + amount) > allowed || !budget ||
            static_cast<double>(amount) > *budget) {
            return refused("More kills than this game session could score");
        }
        SQLite::Statement spend_budget(
            db, "UPDATE players SET kill_coin_budget = ?, kill_coin_budget_at = ? WHERE id = ?");
        // What is left is stored with the current time, since kill_budget refills from that
        // moment.
        spend_budget.bind(1, *budget - static_cast<double>(amount));
        spend_budget.bind(2, now);
        spend_budget.bind(3, player_id);
        spend_budget.exec();
        SQLite::Statement update(
            db, "UPDATE game_sessions SET kill_coins = kill_coins + ? WHERE id = ?");
        update.bind(1, amount);
        update.bind(2, session.id);
        update.exec();
        touch_session(db, session.id, now);
        auto outcome = apply(db, player_id, amount, "kills", now);
        if (!outcome.ok) {
            return outcome;
        }
        // `session` was read before the update above, so the new amount has to be added to get the
        // current total.
        pay_covered_waves(db, player_id, session.id, session.kill_coins + amount, now, outcome);
        // The kill coins and the waves they released are kept together or not at all.
        if (outcome.ok) {
            transaction.commit();
        }
        return outcome;
    });
}

// A wave bonus must pass the time check, be the first claim for that wave in the session, and be
// backed by reported kill coins. A claim that is slightly ahead of the kill reports is recorded as
// held and paid later by credit_kills.
CoinOutcome CoinStore::credit_wave(std::int64_t player_id, std::int64_t wave, std::int64_t amount,
                                   double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        const auto current = current_session(db, player_id, now, pace_.grace_seconds);
        if (!current) {
            return refused("No running game session");
        }
        const auto& [session, seconds] = *current;
        if (seconds < seconds_to_reach_wave(pace_, wave)) {
            return refused("Wave " + std::to_string(wave) + " is beyond this game session's pace");
        }
        SQLite::Statement claimed(
            db, "SELECT paid FROM session_waves WHERE session_id = ? AND wave = ?");
        claimed.bind(1, session.id);
        claimed.bind(2, wave);
        // A held claim has a row too, so repeating it is a conflict and cannot pay the bonus
        // twice.
        if (claimed.executeStep()) {
            return claimed.getColumn(0).getInt() != 0
                       ? refused("Wave bonus already paid", true)
                       : refused(
                             "Wave bonus already claimed; it is paid once the kills before "
                             "that wave are reported",
                             true);
        }
        const std::int64_t needed = kill_coins_before_wave(wave);
        const bool covered = session.kill_coins >= needed;
        // With 120 coins needed and a slack of 30, a session at 120 is paid at once, one at 100 is
        // held, and one at 80 is refused and leaves no claim, so the player may try again.
        if (!covered && needed - session.kill_coins > pace_.wave_claim_slack) {
            return refused("Wave " + std::to_string(wave) + " needs " + std::to_string(needed) +
                           " kill coins reported in this game session, not " +
                           std::to_string(session.kill_coins));
        }
        // The amount is stored with the claim because pay_covered_waves pays a held bonus from
        // this row.
        SQLite::Statement claim(
            db, "INSERT INTO session_waves (session_id, wave, amount, paid) VALUES (?, ?, ?, ?)");
        claim.bind(1, session.id);
        claim.bind(2, wave);
        claim.bind(3, amount);
        claim.bind(4, covered ? 1 : 0);
        claim.exec();
        touch_session(db, session.id, now);
        CoinOutcome outcome;
        if (covered) {
            outcome = apply(db, player_id, amount, "wave:" + std::to_string(wave), now);
        } else {
            // A held claim succeeds without changing the balance; `held` tells the caller that the
            // coins are still to come.
            const auto balance = read_balance(db, player_id);
            outcome.ok = balance.has_value();
            outcome.held = true;
            outcome.balance = balance.value_or(0);
            if (!balance) {
                outcome.refusal = "Player not found";
            }
        }
        if (outcome.ok) {
            transaction.commit();
        }
        return outcome;
    });
}

// Gives other stores the same balance and ledger step. It opens no transaction, so the caller must
// hold one and commit it, as SummerLedger::redeem_code does.
CoinOutcome apply_coin_change(SQLite::Database& db, std::int64_t player_id, std::int64_t amount,
                              const std::string& reason, double now) {
    return apply(db, player_id, amount, reason, now);
}

CoinOutcome CoinStore::credit_code(std::int64_t player_id, const std::string& code,
                                   std::int64_t amount, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        SQLite::Statement query(
            db,
            "SELECT coins, one_time, expired, expires_at, summer_coins FROM redeem_codes "
            "WHERE code = ?");
        query.bind(1, code);
        if (!query.executeStep()) {
            return refused("Invalid code");
        }
        const std::int64_t coins = query.getColumn(0).getInt64();
        const bool one_time = query.getColumn(1).getInt() != 0;
        const std::int64_t summer_coins = query.getColumn(4).getInt64();
        const bool expired =
            query.getColumn(2).getInt() != 0 ||
            (!query.getColumn(3).isNull() && query.getColumn(3).getDouble() <= now);
        // Ends the finished lookup before the writes below, so it does not stay open on the table.
        query.reset();
        if (expired) {
            return refused("This code has expired");
        }
        // The caller's amount has to equal the code's own. A code that pays only summer coins is
        // refused here as well.
        if (coins <= 0 || coins != amount) {
            return refused("Amount does not match the code");
        }
        // Counting the coin ledger alone is enough because a code that gets this far pays coins
        // and so leaves a row with each use. The shared "code:" reason makes uses through
        // SummerLedger::redeem_code count too.
        if (!one_time) {
            SQLite::Statement uses(db,
                                   "SELECT COUNT(*) FROM coin_ledger WHERE player_id = ? "
                                   "AND reason = ? AND at >= ?");
            uses.bind(1, player_id);
            uses.bind(2, "code:" + code);
            uses.bind(3, utc_day_start(now));
            uses.executeStep();
            if (uses.getColumn(0).getInt64() >= REUSABLE_CODE_USES_PER_DAY) {
                return refused("This code has been used " +
                                   std::to_string(REUSABLE_CODE_USES_PER_DAY) + " times today",
                               true);
            }
        } else {
            SQLite::Statement redeem(
                db,
                "INSERT OR IGNORE INTO code_redemptions (code, player_id, at) VALUES (?, ?, ?)");
            redeem.bind(1, code);
            redeem.bind(2, player_id);
            redeem.bind(3, now);
            // The claim is written before the payment but committed with it, so a failed payment
            // does not use up the code.
            if (redeem.exec() != 1) {
                return refused("This code has already been redeemed", true);
            }
        }
        auto outcome = apply(db, player_id, amount, "code:" + code, now);
        if (outcome.ok) {
            record_summer_credit(db, player_id, summer_coins, "code:" + code, now);
            transaction.commit();
        }
        return outcome;
    });
}

// The evidence is looked up for the UTC day of `now`, while `day` comes from the caller and is
// part of the once-only payout record. Both must name the same day for one reward a day to hold.
CoinOutcome CoinStore::credit_quest(std::int64_t player_id, const std::string& quest_id,
                                    const std::string& day, std::int64_t amount,
                                    const QuestEvidence& evidence, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        if (!quest_evidence_seen(db, player_id, evidence, now)) {
            return refused("Quest not completed in a game session today");
        }
        SQLite::Statement paid(db,
                               "INSERT OR IGNORE INTO quest_payouts (player_id, quest_id, day, at) "
                               "VALUES (?, ?, ?, ?)");
        paid.bind(1, player_id);
        paid.bind(2, quest_id);
        paid.bind(3, day);
        paid.bind(4, now);
        if (paid.exec() != 1) {
            return refused("Quest reward already paid today", true);
        }
        auto outcome = apply(db, player_id, amount, "quest:" + quest_id, now);
        if (outcome.ok) {
            transaction.commit();
        }
        return outcome;
    });
}

// Adds the weapon and takes its price in one transaction, so neither can happen without the other.
// `amount` is the price as a positive number and is negated for the ledger.
CoinOutcome CoinStore::debit_weapon(std::int64_t player_id, const std::string& weapon,
                                    std::int64_t amount, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        Json weapons = weapon_list(db, player_id);
        if (owns(weapons, weapon)) {
            return refused(weapon + " is already owned", true);
        }
        // A missing player reads as owning nothing above, so this is where that case is caught.
        const auto balance = read_balance(db, player_id);
        if (!balance) {
            return refused("Player not found");
        }
        if (*balance < amount) {
            return refused("Not enough coins", true);
        }
        weapons.push_back(weapon);
        SQLite::Statement update(db, "UPDATE players SET owned_weapons = ? WHERE id = ?");
        update.bind(1, weapons.dump());
        update.bind(2, player_id);
        update.exec();
        auto outcome = apply(db, player_id, -amount, "weapon:" + weapon, now);
        if (outcome.ok) {
            transaction.commit();
        }
        return outcome;
    });
}

CoinOutcome CoinStore::debit_ammo(std::int64_t player_id, const std::string& weapon,
                                  std::int64_t amount, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        // Ownership comes first, so for a missing player the answer is "not owned", except for the
        // Pistol, where the balance check below reports it.
        if (!owns(weapon_list(db, player_id), weapon)) {
            return refused(weapon + " is not owned", true);
        }
        const auto balance = read_balance(db, player_id);
        if (!balance) {
            return refused("Player not found");
        }
        if (*balance < amount) {
            return refused("Not enough coins", true);
        }
        // Only the coins and the ledger change here; the ammo itself is not recorded.
        auto outcome = apply(db, player_id, -amount, "ammo:" + weapon, now);
        if (outcome.ok) {
            transaction.commit();
        }
        return outcome;
    });
}

// Takes a signed amount and allows the balance to reach exactly zero: from 30 coins, -30 passes
// and -31 is refused. The reason goes to the ledger unchanged, so passing "kills" would merge the
// row into an open kill batch.
CoinOutcome CoinStore::adjust(std::int64_t player_id, std::int64_t amount,
                              const std::string& reason, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        const auto balance = read_balance(db, player_id);
        if (!balance) {
            return refused("Player not found");
        }
        if (*balance + amount < 0) {
            return refused("Not enough coins", true);
        }
        auto outcome = apply(db, player_id, amount, reason, now);
        if (outcome.ok) {
            transaction.commit();
        }
        return outcome;
    });
}

// Deletes at most `batch` rows, lowest ids first, and returns how many went, so a full batch means
// there may be more. The retention time must stay longer than a day, because credit_code counts
// today's uses from these rows.
int CoinStore::prune_ledger(double now, int batch) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement remove(db,
                                 "DELETE FROM coin_ledger WHERE id IN (SELECT id FROM coin_ledger "
                                 "WHERE at < ? ORDER BY id LIMIT ?)");
        remove.bind(1, now - COIN_LEDGER_KEPT_SECONDS);
        remove.bind(2, batch);
        return remove.exec();
    });
}

}  // namespace kelvaro::server
