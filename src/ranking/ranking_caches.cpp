/*
 * Keeps the leaderboard and the polls loaded for drawing and sends the player's votes, with the
 * network work done in background tasks. A fetch returns a copy of the cache at once and starts a
 * load when one is due; an atomic flag, claimed by the fetch and released by the task, keeps a
 * second load from starting. Leaderboard loads also carry a generation number, so a result
 * requested before a clear is dropped. A vote is marked as in flight, posted, and then recorded in
 * the state the poll card reads, with its outcome in polls_message.
 */
#include "ranking/ranking_caches.h"

#include <functional>
#include <iostream>

#include "backend/backend_http.h"
#include "backend/response_helpers.h"
#include "backend/ws_request.h"
#include "core/client.h"
#include "platform/client_logging.h"
#include "ranking/ranking_state.h"

namespace kelvaro {

namespace {

constexpr double LOAD_TIMEOUT = 5.0;

// No reply, a reply that is not an object and a missing status all count as failure. The object
// test comes first because value() throws on other JSON types.
bool reply_is_ok(const std::optional<Json>& reply) {
    return reply && reply->is_object() && reply->value("status", Json()) == "ok";
}

// Gates the list loads. While it is false a fetch gives what is cached and leaves the loading flag
// alone.
bool backend_usable(Client& client) {
    return client.online.addresses.enabled && client.backend.backend_available.load();
}

// Runs `task` in the background; a task that cannot be started clears its flag.
void start_task(Client& client, std::atomic<bool>& flag, std::function<void()> task) {
    try {
        client.online.tasks.run(std::move(task));
    } catch (const std::exception& error) {
        // The caller has already set the flag and no task will run to clear it; left set, it would
        // block later loads.
        flag = false;
        log_exception("Failed to start a ranking load", error);
    }
}

// `first_load` decides what a failure leaves: an empty list on a first load, the old rows on a
// refresh. The fetch time moves on success only, so the refresh interval counts from the last good
// load.
void leaderboard_load(Client& client, bool first_load, std::uint64_t generation) {
    RankingState& ranking = client.ranking;
    // A clear raises the number: a load started at generation 4 finds 5 and must touch neither the
    // cache nor the flag.
    const auto current = [&ranking, generation] {
        return ranking.leaderboard_generation.load() == generation;
    };
    try {
        const auto reply = ws_request(client.online.addresses, "get_leaderboard",
                                      Json{{"limit", LEADERBOARD_REQUEST_LIMIT}}, LOAD_TIMEOUT);
        if (!current()) {
            return;  // cleared meanwhile: a newer visit has its own load
        }
        if (reply_is_ok(reply)) {
            ranking.cached_leaderboard.set(read_leaderboard(extract_leaderboard(*reply)));
            ranking.leaderboard_last_fetch = client.clock.epoch_seconds();
            std::cout << (first_load ? "[Leaderboard] Loaded from backend"
                                     : "[Leaderboard] Refreshed from backend")
                      << std::endl;
        } else if (first_load) {
            // Empty instead of null, so the cache counts as loaded and later calls follow the
            // refresh interval.
            ranking.cached_leaderboard.set(std::vector<LeaderboardRow>{});
        }
    } catch (const std::exception& error) {
        std::cout << "[Leaderboard] Error loading: " << error.what() << std::endl;
        // Tested again because an exception skips the check after the request.
        if (first_load && current()) {
            ranking.cached_leaderboard.set(std::vector<LeaderboardRow>{});
        }
    }
    // An outdated load leaves the flag alone, since it may already belong to the newer visit's
    // load.
    if (current()) {
        ranking.leaderboard_loading = false;
    }
}

// The votes the backend says this player cast (`voted_option` of each poll), kept with the
// ones cast in this run: a restarted game shows the results, not the buttons, again.
void take_backend_votes(RankingState& ranking, const Json& polls) {
    if (!polls.is_array()) {
        return;
    }
    // Adds or overwrites entries and removes none, so a vote of this run survives a reply that
    // does not list it yet.
    ranking.voted_polls.with([&polls](auto& voted) {
        for (const Json& poll : polls) {
            const auto option = poll.is_object() ? poll.find("voted_option") : poll.end();
            // Only a string counts as a vote; a null or missing `voted_option` is passed over.
            if (poll.is_object() && option != poll.end() && option->is_string() &&
                poll.contains("id")) {
                voted[poll_id_text(poll["id"])] = *option;
            }
        }
    });
}

void polls_load(Client& client) {
    RankingState& ranking = client.ranking;
    try {
        QueryParams asker;
        const std::string username = client.backend.nickname.get();
        const std::string token = client.online.token();
        // Name and token go together or not at all; without them the polls are still requested,
        // just not for a particular player.
        if (!username.empty() && !token.empty()) {
            asker = {{"username", username}, {"token", token}};
        }
        const BackendHttpResult result =
            backend_http_get(client.online.addresses, "/polls", asker, LOAD_TIMEOUT);
        if (result.ok() && result.json->is_object() &&
            result.json->value("status", Json()) == "ok") {
            const Json polls = result.json->value("polls", Json::array());
            // Votes go in before the polls are published, so a frame that draws the new polls
            // already finds these votes and shows results instead of buttons.
            take_backend_votes(ranking, polls);
            ranking.cached_polls.set(read_polls(polls));
            ranking.polls_last_fetch = client.clock.epoch_seconds();
        }
    } catch (const std::exception& error) {
        std::cout << "[Polls] Error loading: " << error.what() << std::endl;
    }
    // Reached after a failure too; otherwise no further polls load could start. The cache then
    // keeps what it had.
    ranking.polls_loading = false;
}

void start_polls_load(Client& client) {
    // exchange returns the old value, so when the main thread and a vote task ask together, just
    // one of them starts the load.
    if (!client.ranking->polls_loading.exchange(true)) {
        start_task(client, client.ranking->polls_loading, [&client] { polls_load(client); });
    }
}

// Replaces the cached poll with the reply's poll of the same id; false when that cannot be
// done (no poll in the reply, nothing cached).
bool apply_voted_poll(Client& client, const Json& reply) {
    const auto it = reply.find("poll");
    if (it == reply.end() || !it->is_object()) {
        return false;
    }
    // Parsed before the lock is taken, so the main thread's copy waits for the replacement alone.
    const Poll updated = read_poll(*it);
    return client.ranking->cached_polls.with([&updated](std::optional<std::vector<Poll>>& polls) {
        if (!polls) {
            return false;
        }
        for (Poll& poll : *polls) {
            if (poll_id_text(poll.id) == poll_id_text(updated.id)) {
                poll = updated;
            }
        }
        // Also the answer when no id matched: the list stays as it is and the caller does not
        // reload.
        return true;
    });
}

// The backend's own text is used with status 200 only. A 200 reply with msg "Poll is closed" shows
// that; the same body with status 500, or an empty msg, gives the general text.
std::string vote_reply_message(const BackendHttpResult& result) {
    if (result.status != 200) {
        return "Failed to submit vote.";
    }
    if (result.json && result.json->is_object()) {
        const auto msg = result.json->find("msg");
        if (msg != result.json->end() && msg->is_string() && !msg->get<std::string>().empty()) {
            return msg->get<std::string>();
        }
    }
    return "Failed to submit vote.";
}

// Runs as a background task. The poll's key stays in poll_vote_in_flight throughout, which is what
// keeps the buttons on "Voting...".
void vote_request(Client& client, const std::string& poll_key, const Json& option_id) {
    RankingState& ranking = client.ranking;
    const Json body{{"username", client.backend.nickname.get()},
                    {"token", client.online.token()},
                    {"option_id", option_id}};
    try {
        const BackendHttpResult result = backend_http_post(
            client.online.addresses, "/polls/" + poll_key + "/vote", body, LOAD_TIMEOUT);
        const bool accepted =
            result.ok() && result.json->is_object() && result.json->value("status", Json()) == "ok";
        if (accepted) {
            ranking.voted_polls.with([&](auto& voted) { voted[poll_key] = option_id; });
            ranking.polls_message.set("Vote submitted!");
            // Without a usable poll in the reply the counts are out of date, so the cache is
            // emptied and loaded again.
            if (!apply_voted_poll(client, *result.json)) {
                invalidate_polls_cache(client);
                start_polls_load(client);
            }
        } else {
            ranking.polls_message.set(vote_reply_message(result));
        }
    } catch (const std::exception& error) {
        ranking.polls_message.set("Could not reach the server.");
        std::cout << "[Polls] Vote error: " << error.what() << std::endl;
    }
    // Done after success, refusal and exception alike; a key left behind would block voting on
    // this poll.
    ranking.poll_vote_in_flight.with([&poll_key](auto& running) { running.erase(poll_key); });
}

}  // namespace

std::vector<LeaderboardRow> fetch_leaderboard_data(Client& client, bool force_refresh) {
    RankingState& ranking = client.ranking;
    auto cached = ranking.cached_leaderboard.get();
    const double now = client.clock.epoch_seconds();
    // With a last load at 1000 s, a forced call at 1029 s does nothing and one at 1030 s is due.
    // An empty cache is due whatever the time.
    const bool due = !cached || (force_refresh && now - ranking.leaderboard_last_fetch >=
                                                      LEADERBOARD_REFRESH_INTERVAL);
    // The exchange stands last on purpose: it sets the flag, so it may run only once the load is
    // certain to be started.
    if (due && backend_usable(client) && !ranking.leaderboard_loading.exchange(true)) {
        const bool first_load = !cached;
        // Read before the task is handed over, so a clear that comes before the task runs is
        // noticed as well.
        const std::uint64_t generation = ranking.leaderboard_generation.load();
        start_task(client, ranking.leaderboard_loading, [&client, first_load, generation] {
            leaderboard_load(client, first_load, generation);
        });
        cached = ranking.cached_leaderboard.get();  // tests run tasks on the calling thread
    }
    return cached.value_or(std::vector<LeaderboardRow>{});
}

void clear_leaderboard_cache(Client& client) {
    // Raised before the cache is emptied, so a load that checks from here on finds itself
    // outdated. The flag is released last, letting the new visit load while the old request is
    // still waiting.
    client.ranking->leaderboard_generation += 1;
    client.ranking->cached_leaderboard.set(std::nullopt);
    client.ranking->leaderboard_loading = false;
}

std::vector<Poll> fetch_polls_data(Client& client, bool force_refresh) {
    RankingState& ranking = client.ranking;
    auto cached = ranking.cached_polls.get();
    const double now = client.clock.epoch_seconds();
    const bool due =
        !cached || (force_refresh && now - ranking.polls_last_fetch >= POLLS_REFRESH_INTERVAL);
    if (due && backend_usable(client)) {
        start_polls_load(client);
        cached = ranking.cached_polls.get();
    }
    return cached.value_or(std::vector<Poll>{});
}

void invalidate_polls_cache(Client& client) {
    // Null makes the next fetch due regardless of the interval. The recorded votes stay.
    client.ranking->cached_polls.set(std::nullopt);
}

bool vote_on_poll(Client& client, const Json& poll_id, const Json& option_id) {
    RankingState& ranking = client.ranking;
    if (!client.backend.logged_in()) {
        ranking.polls_message.set("Login required to vote.");
        return false;
    }
    const std::string key = poll_id_text(poll_id);
    if (ranking.voted_polls.with([&key](const auto& voted) { return voted.contains(key); })) {
        ranking.polls_message.set("You already voted on this poll.");
        return false;
    }
    // Insert tests and marks in one step under the lock, so two quick presses cannot both start a
    // vote.
    const bool started = ranking.poll_vote_in_flight.with(
        [&key](auto& running) { return running.insert(key).second; });
    if (!started) {
        return false;
    }
    try {
        // Key and option are captured by copy, because the caller's references may be gone when
        // the task runs.
        client.online.tasks.run(
            [&client, key, option_id] { vote_request(client, key, option_id); });
    } catch (const std::exception& error) {
        // Undone here because vote_request, which normally removes the key, will not run.
        ranking.poll_vote_in_flight.with([&key](auto& running) { running.erase(key); });
        log_exception("Failed to start a poll vote", error);
        return false;
    }
    // True means started, not accepted; the result arrives later through polls_message and
    // voted_polls.
    return true;
}

}  // namespace kelvaro
