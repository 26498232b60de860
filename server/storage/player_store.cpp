/*
 * Reads and writes accounts in the players table. Lookups share one column list and one reader,
 * which turns JSON text and nullable columns into the fields of PlayerRow. Methods that take a
 * username match it without regard to ASCII case, through the column's NOCASE collation. Most
 * writes are one statement and need no transaction of their own; ban changes two tables and does.
 * Settings travel apart from the row, through load_settings and save_settings.
 */
#include "server/storage/player_store.h"

namespace kelvaro::server {

namespace {

// read_player goes by index, so add new columns at the end or renumber there. hwid and settings
// are left out, so a PlayerRow read here does not carry them.
constexpr const char* PLAYER_COLUMNS =
    "id, username, password_hash, rank, color, level, xp, score, coins, summer_coins, "
    "owned_weapons, owned_hats, equipped_hat, about, banned, ban_reason, ban_admin, ban_expires";

// The last argument makes parse return a discarded value for broken text instead of throwing. That
// value is not an array, so damaged text and a stored object alike come back as an empty list, and
// one bad row cannot stop list_by_score.
Json parse_list(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_array() ? parsed : Json::array();
}

PlayerRow read_player(SQLite::Statement& row) {
    PlayerRow p;
    p.id = row.getColumn(0).getInt64();
    p.username = row.getColumn(1).getString();
    p.password_hash = row.getColumn(2).getString();
    p.rank = row.getColumn(3).getString();
    p.color = row.getColumn(4).getString();
    p.level = row.getColumn(5).getInt64();
    p.xp = row.getColumn(6).getInt64();
    p.score = row.getColumn(7).getInt64();
    p.coins = row.getColumn(8).getInt64();
    p.summer_coins = row.getColumn(9).getInt64();
    p.owned_weapons = parse_list(row.getColumn(10).getString());
    p.owned_hats = parse_list(row.getColumn(11).getString());
    // NULL means no hat is worn and leaves the optional empty; getString would turn it into an
    // empty name.
    if (!row.getColumn(12).isNull()) {
        p.equipped_hat = row.getColumn(12).getString();
    }
    p.about = row.getColumn(13).getString();
    p.banned = row.getColumn(14).getInt() != 0;
    p.ban_reason = row.getColumn(15).getString();
    p.ban_admin = row.getColumn(16).getString();
    // Likewise a NULL expiry stays empty. Read as a number it would be 0, a moment long past.
    if (!row.getColumn(17).isNull()) {
        p.ban_expires = row.getColumn(17).getDouble();
    }
    return p;
}

}  // namespace

// The unique index decides whether the name is free, so two registrations at once cannot both
// succeed, and "Anna" blocks "anna". Only a username conflict gives false; other database errors
// still throw. Rank, level, coins and the rest start from the column defaults.
bool PlayerStore::create(const std::string& username, const std::string& password_hash,
                         const std::string& hwid, double now) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement insert(db,
                                 "INSERT INTO players (username, password_hash, hwid, created_at) "
                                 "VALUES (?, ?, ?, ?) ON CONFLICT(username) DO NOTHING");
        insert.bind(1, username);
        insert.bind(2, password_hash);
        insert.bind(3, hwid);
        insert.bind(4, now);
        return insert.exec() == 1;
    });
}

// Banned accounts are returned too, so the caller has to look at `banned`.
std::optional<PlayerRow> PlayerStore::find(const std::string& username) {
    return db_.with([&](SQLite::Database& db) -> std::optional<PlayerRow> {
        SQLite::Statement query(
            db, std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE username = ?");
        query.bind(1, username);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_player(query);
    });
}

std::optional<PlayerRow> PlayerStore::find_by_id(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) -> std::optional<PlayerRow> {
        SQLite::Statement query(
            db, std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE id = ?");
        query.bind(1, player_id);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_player(query);
    });
}

// Writes absolute values, not increments: a caller must pass the full current state, or newer
// values are overwritten. Coins and xp are not touched. An unknown id changes nothing and is not
// reported.
void PlayerStore::update_progress(std::int64_t player_id, const ProgressUpdate& progress) {
    const std::string hats = progress.owned_hats.dump();
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db,
                                 "UPDATE players SET score = ?, level = ?, color = ?, "
                                 "summer_coins = ?, owned_hats = ?, equipped_hat = ? WHERE id = ?");
        update.bind(1, progress.score);
        update.bind(2, progress.level);
        update.bind(3, progress.color);
        update.bind(4, progress.summer_coins);
        update.bind(5, hats);
        if (progress.equipped_hat) {
            update.bind(6, *progress.equipped_hat);
        } else {
            // Binding an index without a value stores NULL, which takes the hat off.
            update.bind(6);
        }
        update.bind(7, player_id);
        update.exec();
    });
}

std::vector<PlayerRow> PlayerStore::list_by_score(int limit) {
    return db_.with([&](SQLite::Database& db) {
        // Equal scores are ordered by id, so the list is stable between calls. Banned accounts are
        // included.
        SQLite::Statement query(db, std::string("SELECT ") + PLAYER_COLUMNS +
                                        " FROM players ORDER BY score DESC, id LIMIT ?");
        query.bind(1, limit);
        std::vector<PlayerRow> out;
        while (query.executeStep()) {
            out.push_back(read_player(query));
        }
        return out;
    });
}

void PlayerStore::record_login(std::int64_t player_id, const std::string& hwid, double now) {
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE players SET last_login_at = ?, hwid = ? WHERE id = ?");
        update.bind(1, now);
        update.bind(2, hwid);
        update.bind(3, player_id);
        update.exec();
    });
}

// SQLite counts matched rows even when the value stays the same, so setting the rank a player
// already has returns true. False means there is no such name.
bool PlayerStore::set_rank(const std::string& username, const std::string& rank) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE players SET rank = ? WHERE username = ?");
        update.bind(1, rank);
        update.bind(2, username);
        return update.exec() == 1;
    });
}

bool PlayerStore::set_level(const std::string& username, std::int64_t level) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE players SET level = ? WHERE username = ?");
        update.bind(1, level);
        update.bind(2, username);
        return update.exec() == 1;
    });
}

bool PlayerStore::ban(const std::string& username, const BanDetails& ban) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        SQLite::Statement update(db,
                                 "UPDATE players SET banned = 1, ban_reason = ?, ban_admin = ?, "
                                 "ban_expires = ? WHERE username = ?");
        update.bind(1, ban.reason);
        update.bind(2, ban.admin);
        // A ban without an expiry writes NULL, which also clears a date left by an earlier ban.
        if (ban.expires) {
            update.bind(3, *ban.expires);
        } else {
            update.bind(3);
        }
        update.bind(4, username);
        // No row matched, so the name is unknown and there are no sessions to end.
        if (update.exec() != 1) {
            return false;
        }
        // Ending the sessions in the same transaction means no account is left marked as banned
        // with its old session rows still there.
        SQLite::Statement end_sessions(
            db,
            "DELETE FROM sessions WHERE player_id = (SELECT id FROM players WHERE username = ?)");
        end_sessions.bind(1, username);
        end_sessions.exec();
        transaction.commit();
        return true;
    });
}

// Also true for a player who was not banned. Sessions deleted by ban do not come back, so the
// player needs a new one.
bool PlayerStore::unban(const std::string& username) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db,
                                 "UPDATE players SET banned = 0, ban_reason = '', ban_admin = '', "
                                 "ban_expires = NULL WHERE username = ?");
        update.bind(1, username);
        return update.exec() == 1;
    });
}

bool PlayerStore::set_about(std::int64_t player_id, const std::string& about) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE players SET about = ? WHERE id = ?");
        update.bind(1, about);
        update.bind(2, player_id);
        return update.exec() > 0;
    });
}

// A missing player, broken JSON and JSON that is not an object all give an empty object, so
// callers can read keys without checking the type first.
Json PlayerStore::load_settings(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT settings FROM players WHERE id = ?");
        query.bind(1, player_id);
        if (!query.executeStep()) {
            return Json(Json::object());
        }
        Json parsed = Json::parse(query.getColumn(0).getString(), nullptr, false);
        return parsed.is_object() ? parsed : Json(Json::object());
    });
}

// The text is stored as given. Anything but a JSON object is accepted here, yet load_settings will
// later read it as empty settings.
void PlayerStore::save_settings(std::int64_t player_id, const std::string& settings_json) {
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE players SET settings = ? WHERE id = ?");
        update.bind(1, settings_json);
        update.bind(2, player_id);
        update.exec();
    });
}

}  // namespace kelvaro::server
