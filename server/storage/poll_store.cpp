/*
 * Keeps polls, their options and the players' votes in three SQLite tables, and turns a poll into
 * JSON for the wire. Reads share one path: a method prepares a query over polls, then read_polls
 * builds the rows and fetches the options of each. Both create and replace_all write through
 * insert_poll, inside a transaction they open themselves. Voting raises the counter in
 * poll_options and adds a row to poll_votes in one transaction, so the two change together or not
 * at all.
 */
#include "server/storage/poll_store.h"

#include "services/iso_time.h"

namespace kelvaro::server {

namespace {

// The explicit sort matters, since SQL promises no row order without it; position is the number
// insert_poll gave each option. A poll without options yields an empty list.
std::vector<PollOptionRow> options_of(SQLite::Database& db, const std::string& poll_id) {
    SQLite::Statement query(db,
                            "SELECT option_id, label, votes FROM poll_options WHERE poll_id = ? "
                            "ORDER BY position");
    query.bind(1, poll_id);
    std::vector<PollOptionRow> options;
    while (query.executeStep()) {
        options.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                           query.getColumn(2).getInt64()});
    }
    return options;
}

// The query must select id, question and closes_at in that order, with its parameters already
// bound. It is stepped to its end before the options are read, with one further query per poll.
std::vector<PollRow> read_polls(SQLite::Database& db, SQLite::Statement& query) {
    std::vector<PollRow> polls;
    while (query.executeStep()) {
        PollRow poll;
        poll.id = query.getColumn(0).getString();
        poll.question = query.getColumn(1).getString();
        // NULL has to stay an empty optional: read as a double it would become 0, a closing time
        // in 1970, and a poll without an end would look closed.
        if (!query.getColumn(2).isNull()) {
            poll.closes_at = query.getColumn(2).getDouble();
        }
        polls.push_back(std::move(poll));
    }
    for (PollRow& poll : polls) {
        poll.options = options_of(db, poll.id);
    }
    return polls;
}

// The caller must hold a transaction, because the poll and its options are separate inserts and a
// failure between them would leave a poll with part of its options. Vote counts are written as
// given: create passes zeros, replace_all the counts it received.
void insert_poll(SQLite::Database& db, const PollRow& poll, double now) {
    SQLite::Statement insert(
        db, "INSERT INTO polls (id, question, closes_at, created_at) VALUES (?, ?, ?, ?)");
    insert.bind(1, poll.id);
    insert.bind(2, poll.question);
    if (poll.closes_at) {
        insert.bind(3, *poll.closes_at);
    } else {
        // Binding without a value stores NULL, which the queries here treat as having no closing
        // time.
        insert.bind(3);
    }
    insert.bind(4, now);
    insert.exec();
    int position = 0;
    for (const PollOptionRow& option : poll.options) {
        SQLite::Statement add(db,
                              "INSERT INTO poll_options (poll_id, option_id, label, position, "
                              "votes) VALUES (?, ?, ?, ?, ?)");
        add.bind(1, poll.id);
        add.bind(2, option.id);
        add.bind(3, option.label);
        // Position follows the order in the vector, starting at 0, and does not depend on the
        // option ids.
        add.bind(4, position++);
        add.bind(5, option.votes);
        add.exec();
    }
}

// The first of "1", "2", ... after the newest poll that no poll holds yet.
std::string unused_id(SQLite::Database& db) {
    // The highest seq is only a starting guess, since replace_all stores ids as given and one may
    // already equal the next number. With a highest seq of 7 and a poll already named "8", the
    // loop returns "9"; an empty table starts at "1".
    std::int64_t next = db.execAndGet("SELECT COALESCE(MAX(seq), 0) + 1 FROM polls").getInt64();
    SQLite::Statement taken(db, "SELECT 1 FROM polls WHERE id = ?");
    while (true) {
        // SQLite rejects a new binding on a statement that has returned a row, so it is reset
        // before each try.
        taken.reset();
        taken.bind(1, std::to_string(next));
        if (!taken.executeStep()) {
            return std::to_string(next);
        }
        ++next;
    }
}

}  // namespace

std::string PollStore::create(const std::string& question, const std::vector<std::string>& labels,
                              std::optional<double> closes_at, double now) {
    return db_.with([&](SQLite::Database& db) {
        // Picking the free id and inserting the poll share one transaction, so another writer
        // cannot take the id in between.
        auto transaction = write_transaction(db);
        PollRow poll;
        poll.id = unused_id(db);
        poll.question = question;
        poll.closes_at = closes_at;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // Ids count from 1 while the index counts from 0: the labels "Yes" and "No" become
            // options "1" and "2", each with no votes.
            poll.options.push_back({std::to_string(i + 1), labels[i], 0});
        }
        insert_poll(db, poll, now);
        transaction.commit();
        return poll.id;
    });
}

bool PollStore::close(const std::string& id, double now) {
    return db_.with([&](SQLite::Database& db) {
        // Only a poll still open at `now` matches, so a planned later end is brought forward while
        // an end already passed is left alone.
        SQLite::Statement update(db,
                                 "UPDATE polls SET closes_at = ? WHERE id = ? AND "
                                 "(closes_at IS NULL OR closes_at > ?)");
        update.bind(1, now);
        update.bind(2, id);
        update.bind(3, now);
        if (update.exec() > 0) {
            return true;
        }
        // No changed row means either an already closed poll or an unknown id; this lookup tells
        // them apart, and the closed one still counts as success.
        SQLite::Statement known(db, "SELECT 1 FROM polls WHERE id = ?");
        known.bind(1, id);
        return known.executeStep();
    });
}

void PollStore::replace_all(const std::vector<PollRow>& polls, double now) {
    db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        // Rows that refer to polls go before the polls themselves. The deletes and the inserts
        // share the transaction, so if an insert throws, the commit is not reached and the earlier
        // polls and votes stay.
        db.exec("DELETE FROM poll_votes; DELETE FROM poll_options; DELETE FROM polls;");
        for (const PollRow& poll : polls) {
            insert_poll(db, poll, now);
        }
        transaction.commit();
    });
}

std::vector<PollRow> PollStore::list_all() {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT id, question, closes_at FROM polls ORDER BY seq");
        return read_polls(db, query);
    });
}

std::vector<PollRow> PollStore::active(double now) {
    return db_.with([&](SQLite::Database& db) {
        // The condition mirrors PollRow::open_at: a poll closing exactly at `now` is left out.
        // When more are open than the limit allows, the lowest seq values win, so a newer poll
        // shows up only once an older one closes.
        SQLite::Statement query(db,
                                "SELECT id, question, closes_at FROM polls WHERE closes_at IS "
                                "NULL OR closes_at > ? ORDER BY seq LIMIT ?");
        query.bind(1, now);
        query.bind(2, static_cast<int>(ACTIVE_POLLS_LISTED));
        return read_polls(db, query);
    });
}

std::optional<PollRow> PollStore::find(const std::string& id) {
    // The return type is spelled out because the lambda returns both nullopt and a PollRow, from
    // which no single type can be deduced.
    return db_.with([&](SQLite::Database& db) -> std::optional<PollRow> {
        SQLite::Statement query(db, "SELECT id, question, closes_at FROM polls WHERE id = ?");
        query.bind(1, id);
        auto polls = read_polls(db, query);
        if (polls.empty()) {
            return std::nullopt;
        }
        return std::move(polls.front());
    });
}

// Each refusal returns before the commit, so whatever was changed up to that point is undone. The
// checks run from poll to closing time to option to earlier vote, and the first that fails decides
// the outcome.
VoteOutcome PollStore::vote(const std::string& poll_id, std::int64_t player_id,
                            const std::string& option_id, double now) {
    return db_.with([&](SQLite::Database& db) {
        auto transaction = write_transaction(db);
        SQLite::Statement poll(db, "SELECT closes_at FROM polls WHERE id = ?");
        poll.bind(1, poll_id);
        if (!poll.executeStep()) {
            return VoteOutcome::unknown_poll;
        }
        if (!poll.getColumn(0).isNull() && poll.getColumn(0).getDouble() <= now) {
            return VoteOutcome::closed;
        }
        // The update doubles as the check that the option exists in this very poll: no changed row
        // means it does not.
        SQLite::Statement count(db,
                                "UPDATE poll_options SET votes = votes + 1 WHERE poll_id = ? AND "
                                "option_id = ?");
        count.bind(1, poll_id);
        count.bind(2, option_id);
        if (count.exec() == 0) {
            return VoteOutcome::unknown_option;
        }
        SQLite::Statement record(db,
                                 "INSERT OR IGNORE INTO poll_votes (poll_id, player_id, option_id, "
                                 "at) VALUES (?, ?, ?, ?)");
        record.bind(1, poll_id);
        record.bind(2, player_id);
        record.bind(3, option_id);
        record.bind(4, now);
        // The ignored insert changes no row when it collides with an existing vote, which relies
        // on a uniqueness rule in the table's schema. The earlier vote keeps its option.
        if (record.exec() == 0) {
            return VoteOutcome::already_voted;  // the count goes back with the transaction
        }
        transaction.commit();
        return VoteOutcome::counted;
    });
}

std::map<std::string, std::string> PollStore::votes_of(std::int64_t player_id) {
    return db_.with([&](SQLite::Database& db) {
        std::map<std::string, std::string> votes;
        SQLite::Statement query(db,
                                "SELECT poll_id, option_id FROM poll_votes WHERE player_id = ?");
        query.bind(1, player_id);
        while (query.executeStep()) {
            votes[query.getColumn(0).getString()] = query.getColumn(1).getString();
        }
        return votes;
    });
}

// The total is summed from the options at each call and not stored: counts of 3 and 4 give a
// totalVotes of 7, and a poll without options gives 0.
Json poll_json(const PollRow& poll) {
    Json options = Json::array();
    std::int64_t total = 0;
    for (const PollOptionRow& option : poll.options) {
        options.push_back({{"id", option.id}, {"label", option.label}, {"votes", option.votes}});
        total += option.votes;
    }
    return Json{{"id", poll.id},
                {"question", poll.question},
                {"options", options},
                {"totalVotes", total},
                {"closes_at", poll.closes_at ? Json(format_iso8601_utc(*poll.closes_at)) : Json()}};
}

}  // namespace kelvaro::server
