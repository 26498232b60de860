/*
 * Runs the SQL behind friend lists, friend requests and player name search. Each method hands a
 * lambda to the store's `with`, directly or through a helper, and turns rows into structs by
 * column position. A request enters through add_request, is looked up by id, by pair or by side,
 * and leaves through drop_request or accept. accept writes a friendship as two mirrored rows,
 * which is why reads filter on player_id alone and remove_friendship deletes both directions.
 * add_request and accept open a write transaction because they check a count before they write.
 */
#include "server/storage/friend_store.h"

namespace kelvaro::server {

namespace {

// read_brief picks these up by index, so a change of order here must be made there too. A query
// using the list has to alias players as p.
constexpr const char* BRIEF_COLUMNS = "p.id, p.username, p.level, p.score, p.rank";

PlayerBrief read_brief(SQLite::Statement& row) {
    PlayerBrief brief;
    brief.id = row.getColumn(0).getInt64();
    brief.username = row.getColumn(1).getString();
    brief.level = row.getColumn(2).getInt64();
    brief.score = row.getColumn(3).getInt64();
    brief.rank = row.getColumn(4).getString();
    return brief;
}

// players is joined twice, once for each side's name. The trailing space matters: callers append
// their WHERE clause directly to this text.
constexpr const char* REQUEST_SELECT =
    "SELECT r.id, r.from_id, f.username, r.to_id, t.username FROM friend_requests r "
    "JOIN players f ON f.id = r.from_id JOIN players t ON t.id = r.to_id ";

// The struct is filled by position, so the select list, these indexes and the member order must
// agree. Swapping from_id and to_id would still compile, as both are plain integers.
FriendRequestRow read_request(SQLite::Statement& row) {
    return FriendRequestRow{row.getColumn(0).getInt64(), row.getColumn(1).getInt64(),
                            row.getColumn(2).getString(), row.getColumn(3).getInt64(),
                            row.getColumn(4).getString()};
}

// `sql` needs one placeholder and must return a row. COUNT(*) without GROUP BY yields exactly one
// row, 0 when nothing matches, so the result of executeStep is not looked at.
std::int64_t count_of(SQLite::Database& db, const char* sql, std::int64_t id) {
    SQLite::Statement query(db, sql);
    query.bind(1, id);
    query.executeStep();
    return query.getColumn(0).getInt64();
}

// `where` becomes part of the SQL text, so it has to be a fixed string with a single placeholder.
// The id then binds as 1 and the limit as 2.
std::vector<FriendRequestRow> requests_where(Database& store, const char* where, std::int64_t id,
                                             int limit) {
    return store.with([&](SQLite::Database& db) {
        // A new id is one above the largest present, so id order is the order of arrival among the
        // requests still waiting.
        SQLite::Statement query(db, std::string(REQUEST_SELECT) + where + " ORDER BY r.id LIMIT ?");
        query.bind(1, id);
        query.bind(2, limit);
        std::vector<FriendRequestRow> rows;
        while (query.executeStep()) {
            rows.push_back(read_request(query));
        }
        return rows;
    });
}

// `b` is bound only when given: `where` must hold one placeholder when it is nullopt and two when
// it is set. One step is enough, since both callers filter on a unique key, the id or the
// (from_id, to_id) pair.
std::optional<FriendRequestRow> one_request(Database& store, const std::string& where,
                                            std::int64_t a, std::optional<std::int64_t> b) {
    return store.with([&](SQLite::Database& db) -> std::optional<FriendRequestRow> {
        SQLite::Statement query(db, REQUEST_SELECT + where);
        query.bind(1, a);
        if (b) {
            query.bind(2, *b);
        }
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_request(query);
    });
}

}  // namespace

// Checking one direction is enough because accept stores both (a, b) and (b, a).
bool FriendStore::are_friends(std::int64_t a, std::int64_t b) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db,
                                "SELECT 1 FROM friendships WHERE player_id = ? AND friend_id = ?");
        query.bind(1, a);
        query.bind(2, b);
        return query.executeStep();
    });
}

// x walks the friends of `a` and y looks for the same friend under `b`. With rows (1, 5) and (2,
// 5), asking about 1 and 2 pairs them on friend 5 and returns true.
bool FriendStore::have_common_friend(std::int64_t a, std::int64_t b) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db,
                                "SELECT 1 FROM friendships x JOIN friendships y "
                                "ON y.player_id = ? AND y.friend_id = x.friend_id "
                                "WHERE x.player_id = ? LIMIT 1");
        query.bind(1, b);
        query.bind(2, a);
        return query.executeStep();
    });
}

std::int64_t FriendStore::friend_count(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) {
        return count_of(db, "SELECT COUNT(*) FROM friendships WHERE player_id = ?", player_id);
    });
}

// The join follows friend_id, so each row describes the friend, not `player_id`. Banned friends
// stay in the list, unlike in search_prefix, and p.id settles the order of friendships with the
// same `since`.
std::vector<PlayerBrief> FriendStore::friends_of(std::int64_t player_id, int limit) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db, std::string("SELECT ") + BRIEF_COLUMNS +
                                        " FROM friendships s JOIN players p ON p.id = s.friend_id "
                                        "WHERE s.player_id = ? ORDER BY s.since, p.id LIMIT ?");
        query.bind(1, player_id);
        query.bind(2, limit);
        std::vector<PlayerBrief> rows;
        while (query.executeStep()) {
            rows.push_back(read_brief(query));
        }
        return rows;
    });
}

std::optional<FriendRequestRow> FriendStore::request(std::int64_t request_id) {
    return one_request(db_, "WHERE r.id = ?", request_id, std::nullopt);
}

// Looks in one direction only. To learn whether either player has asked the other, call it twice
// with the ids swapped.
std::optional<FriendRequestRow> FriendStore::pending(std::int64_t from_id, std::int64_t to_id) {
    return one_request(db_, "WHERE r.from_id = ? AND r.to_id = ?", from_id, to_id);
}

std::vector<FriendRequestRow> FriendStore::incoming(std::int64_t player_id, int limit) {
    return requests_where(db_, "WHERE r.to_id = ?", player_id, limit);
}

std::vector<FriendRequestRow> FriendStore::outgoing(std::int64_t player_id, int limit) {
    return requests_where(db_, "WHERE r.from_id = ?", player_id, limit);
}

FriendStore::Addition FriendStore::add_request(std::int64_t from_id, std::int64_t to_id, double now,
                                               std::int64_t max_outgoing) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        Addition addition;
        // With a cap of 3, a sender with two waiting gets through and one with three is refused.
        // This comes before the duplicate check, so a full sender gets sender_full even when
        // repeating a pending request.
        if (count_of(db, "SELECT COUNT(*) FROM friend_requests WHERE from_id = ?", from_id) >=
            max_outgoing) {
            addition.sender_full = true;
            return addition;
        }
        SQLite::Statement insert(db,
                                 "INSERT INTO friend_requests (from_id, to_id, created_at) "
                                 "VALUES (?, ?, ?) ON CONFLICT(from_id, to_id) DO NOTHING");
        insert.bind(1, from_id);
        insert.bind(2, to_id);
        insert.bind(3, now);
        // On a duplicate pair the insert changes 0 rows. Leaving here keeps `id` empty and
        // sender_full false, which is how a caller recognises "already pending". The last insert
        // id would belong to an earlier insert.
        if (insert.exec() != 1) {
            return addition;
        }
        addition.id = db.getLastInsertRowid();
        transaction.commit();
        return addition;
    });
}

bool FriendStore::drop_request(std::int64_t request_id) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement erase(db, "DELETE FROM friend_requests WHERE id = ?");
        erase.bind(1, request_id);
        return erase.exec() == 1;
    });
}

FriendStore::Acceptance FriendStore::accept(const FriendRequestRow& request, double now,
                                            std::int64_t max_friends) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        // Both counts inside the transaction: two accepts at once cannot pass the cap together.
        const char* count = "SELECT COUNT(*) FROM friendships WHERE player_id = ?";
        // The accepter is checked first, so accepter_full is the answer when both lists are full.
        // The caps also come before the pending check.
        if (count_of(db, count, request.to_id) >= max_friends) {
            return Acceptance::accepter_full;
        }
        if (count_of(db, count, request.from_id) >= max_friends) {
            return Acceptance::sender_full;
        }
        // `request` was read earlier and may be gone by now. The delete doubles as the test: 0
        // rows means somebody else settled it first, and no friendship is made.
        SQLite::Statement erase(db, "DELETE FROM friend_requests WHERE id = ?");
        erase.bind(1, request.id);
        if (erase.exec() != 1) {
            return Acceptance::not_pending;
        }
        // If both players had asked each other, the second request would otherwise stay pending
        // between friends. Usually there is none, so the count is ignored.
        SQLite::Statement reverse(db,
                                  "DELETE FROM friend_requests WHERE from_id = ? AND to_id = ?");
        reverse.bind(1, request.to_id);
        reverse.bind(2, request.from_id);
        reverse.exec();
        // Accepting a request from 7 to 9 writes (7, 9) and (9, 7) with the same time. A row that
        // already exists keeps its old `since`.
        for (const auto& [a, b] : {std::pair{request.from_id, request.to_id},
                                   std::pair{request.to_id, request.from_id}}) {
            SQLite::Statement insert(db,
                                     "INSERT INTO friendships (player_id, friend_id, since) "
                                     "VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
            insert.bind(1, a);
            insert.bind(2, b);
            insert.bind(3, now);
            insert.exec();
        }
        transaction.commit();
        return Acceptance::accepted;
    });
}

// The numbered parameters let two values fill four places. Both mirrored rows go in one statement,
// so a normal friendship reports 2 deleted rows.
bool FriendStore::remove_friendship(std::int64_t a, std::int64_t b) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement erase(db,
                                "DELETE FROM friendships WHERE (player_id = ?1 AND friend_id = ?2) "
                                "OR (player_id = ?2 AND friend_id = ?1)");
        erase.bind(1, a);
        erase.bind(2, b);
        return erase.exec() > 0;
    });
}

std::vector<PlayerBrief> FriendStore::search_prefix(const std::string& prefix, int limit) {
    return db_.with([&](SQLite::Database& db) {
        // A range on the name's own NOCASE index: every name starting with the prefix sorts
        // at or after it and before prefix + 0xFF (a byte UTF-8 text never holds), and no
        // other name falls between. No LIKE, so no wildcard in the query means anything.
        SQLite::Statement query(db, std::string("SELECT ") + BRIEF_COLUMNS +
                                        " FROM players p WHERE p.username >= ?1 "
                                        "AND p.username < ?2 AND p.banned = 0 "
                                        "ORDER BY p.username LIMIT ?3");
        query.bind(1, prefix);
        // For "an" the range takes in "Anna" and "anvil" and stops before "ao". An empty prefix
        // matches all unbanned names, up to the limit.
        query.bind(2, prefix + '\xFF');
        query.bind(3, limit);
        std::vector<PlayerBrief> rows;
        while (query.executeStep()) {
            rows.push_back(read_brief(query));
        }
        return rows;
    });
}

// The username column is UNIQUE and NOCASE, so at most one row matches in whatever ASCII case. An
// empty result can mean either an unknown or a banned name.
std::optional<PlayerBrief> FriendStore::find_active(const std::string& username) {
    return db_.with([&](SQLite::Database& db) -> std::optional<PlayerBrief> {
        SQLite::Statement query(db, std::string("SELECT ") + BRIEF_COLUMNS +
                                        " FROM players p WHERE p.username = ? AND p.banned = 0");
        query.bind(1, username);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return read_brief(query);
    });
}

}  // namespace kelvaro::server
