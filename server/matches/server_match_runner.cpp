/*
 * Spreads running matches over ticker threads, one shard each, and books their earnings in a
 * separate periodic pass. A match enters a shard in start(), is ticked there until its tick
 * reports the end, then moves to finished_, which keep_books() empties. mutex_ covers the shards
 * and finished_, not the matches, which lock themselves: shared pointers are copied out under it,
 * and ticking, pushing and booking happen after it is released. Hooks must be set before
 * start_threads(), since the bookkeeping reads them without a lock.
 */
#include "server/matches/server_match_runner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>

#include "server/matches/match_limits.h"
#include "server/matches/match_scenery.h"
#include "server/server_log.h"

namespace kelvaro::server {

namespace {

constexpr const char* TOO_MANY_MATCHES = "Too many matches are running; try again later";
constexpr const char* ALREADY_RUNNING = "This lobby's match is still running";

std::uint32_t fresh_seed() {
    std::random_device device;
    return device();
}

}  // namespace

ServerMatchRunner::ServerMatchRunner(MatchRunnerParts parts) : parts_(std::move(parts)) {
    MutexLock lock(mutex_);
    // The number of shards stays fixed from here on; the id-to-shard mapping depends on it.
    shards_.resize(SERVER_MATCH_TICKERS);
    // Nothing of an earlier run's matches goes on: their sessions end where they stood.
    const int closed = parts_.records.close_unfinished(parts_.clock.epoch_seconds());
    if (closed > 0) {
        server_log_info("closed " + std::to_string(closed) +
                        " game sessions of matches that were running when the server stopped");
    }
}

ServerMatchRunner::~ServerMatchRunner() {
    stop();
}

void ServerMatchRunner::start_threads() {
    for (std::size_t shard = 0; shard < SERVER_MATCH_TICKERS; ++shard) {
        // shard is captured by value because the loop variable changes while the threads run.
        tickers_.emplace_back(
            [this, shard](const std::stop_token& stop) { tick_loop(stop, shard); });
    }
    bookkeeping_.emplace(MATCH_BOOKKEEPING_INTERVAL, "match bookkeeping failed",
                         [this] { keep_books(); });
}

// The worker threads are ended first, so no ticker competes for the matches collected below. The
// closing keep_books() can still call the hooks, so whatever they refer to must be alive until
// this returns. A second call, as from the destructor after an explicit stop, finds the shards
// empty.
void ServerMatchRunner::stop() {
    bookkeeping_.reset();
    tickers_.clear();  // requests each ticker's stop and joins it
    std::vector<std::shared_ptr<ServerMatch>> left;
    {
        MutexLock lock(mutex_);
        for (Shard& shard : shards_) {
            for (auto& [id, match] : shard) {
                left.push_back(match);
            }
            shard.clear();
        }
    }
    for (auto& match : left) {
        match->finish("server_stopping");
        if (auto tick = match->tick(parts_.clock.epoch_seconds()); tick.frame) {
            push_state(*match, tick.frame);
        }
        MutexLock lock(mutex_);
        finished_.push_back(match);
    }
    keep_books();
}

// Returns nothing on success and the text of the refusal otherwise. Limit and duplicate are
// checked before any session is opened, and the lock is not held while the stores are used.
std::optional<std::string> ServerMatchRunner::start(const Lobby& lobby) {
    {
        MutexLock lock(mutex_);
        std::size_t count = 0;
        for (const Shard& shard : shards_) {
            count += shard.size();
        }
        if (count >= SERVER_MATCHES_MAX) {
            return TOO_MANY_MATCHES;
        }
        if (shards_[static_cast<std::size_t>(lobby.id) % shards_.size()].count(lobby.id) != 0) {
            return ALREADY_RUNNING;
        }
    }
    const double now = parts_.clock.epoch_seconds();
    std::vector<MatchMemberInfo> members;
    for (const LobbyMember& member : lobby.members) {
        MatchMemberInfo info;
        info.player_id = member.player.id;
        info.username = member.player.username;
        info.rank = member.player.rank;
        // Without a stored row the member keeps the default colour of MatchMemberInfo.
        if (const auto row = parts_.players.find_by_id(member.player.id)) {
            info.color = row->color;
        }
        info.session_id = parts_.records.open_session(member.player.id, lobby.map, now);
        members.push_back(std::move(info));
    }
    auto match = std::make_shared<ServerMatch>(lobby.id, lobby.map, std::move(members),
                                               server_match_scenery(lobby.map), now, fresh_seed());
    // The lock was released in between, so the lobby may have gained a match. emplace() leaves an
    // existing entry untouched and reports it.
    MutexLock lock(mutex_);
    Shard& shard = shards_[static_cast<std::size_t>(lobby.id) % shards_.size()];
    if (!shard.emplace(lobby.id, match).second) {
        return ALREADY_RUNNING;  // another start won the race; its sessions stay with it
    }
    return std::nullopt;
}

void ServerMatchRunner::lobby_closed(std::int64_t server_id) {
    if (auto match = find(server_id)) {
        // Only records the reason; the shard's ticker sends the last frame and moves the match to
        // finished_.
        match->finish("lobby_closed");
    }
}

std::shared_ptr<ServerMatch> ServerMatchRunner::find(std::int64_t server_id) const {
    MutexLock lock(mutex_);
    // Must be the same formula as in start(): with 4 shards, lobby 10 is in shard 2. The returned
    // shared pointer keeps the match alive even if its ticker erases it meanwhile.
    const Shard& shard = shards_[static_cast<std::size_t>(server_id) % shards_.size()];
    const auto it = shard.find(server_id);
    return it == shard.end() ? nullptr : it->second;
}

InputVerdict ServerMatchRunner::take_input(std::int64_t server_id, std::int64_t player_id,
                                           const MatchInput& input, double now) {
    const auto match = find(server_id);
    // Also the answer for a match that has ended and already left its shard.
    if (!match) {
        return InputVerdict::NotAMember;
    }
    return match->take_input(player_id, input, now);
}

std::size_t ServerMatchRunner::running() const {
    MutexLock lock(mutex_);
    std::size_t count = 0;
    for (const Shard& shard : shards_) {
        count += shard.size();
    }
    return count;
}

void ServerMatchRunner::push_state(const ServerMatch& match,
                                   const std::shared_ptr<const std::string>& frame) {
    parts_.connections.push_shared_to_players(match.member_ids(), frame);
}

// The caller's vector is reused to save allocations, and its pointers let each match be ticked
// without holding mutex_. All matches of the round get the same now.
void ServerMatchRunner::tick_round(std::size_t shard,
                                   std::vector<std::shared_ptr<ServerMatch>>& round) {
    round.clear();
    {
        MutexLock lock(mutex_);
        for (auto& [id, match] : shards_[shard]) {
            round.push_back(match);
        }
    }
    const double now = parts_.clock.epoch_seconds();
    for (auto& match : round) {
        const auto started = std::chrono::steady_clock::now();
        const ServerMatch::Tick tick = match->tick(now);
        if (tick.frame) {
            push_state(*match, tick.frame);
        }
        tick_times_.observe(std::chrono::steady_clock::now() - started);
        if (tick.over) {
            // Both steps happen under one lock, so a bookkeeping pass finds the match in the shard
            // or in finished_, never in neither. The last frame has been pushed by then.
            MutexLock lock(mutex_);
            shards_[shard].erase(match->server_id());
            finished_.push_back(match);
        }
    }
}

void ServerMatchRunner::tick_loop(const std::stop_token& stop, std::size_t shard) {
    using Steady = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Steady::duration>(
        std::chrono::duration<double>(1.0 / SERVER_MATCH_TICK_RATE));
    std::vector<std::shared_ptr<ServerMatch>> round;
    std::mutex wait_mutex;  // only for the wait
    std::condition_variable_any wake;
    auto next = Steady::now();
    while (!stop.stop_requested()) {
        // An exception leaving a thread function would terminate the process. The matches after
        // the failing one wait for the next round.
        try {
            tick_round(shard, round);
        } catch (const std::exception& error) {
            server_log_error(std::string("match tick failed: ") + error.what());
        }
        // Drops the references now, so that a finished match is not kept alive through the wait.
        round.clear();
        // Counts from the planned time, not from now, so small delays do not add up. With a 50 ms
        // period and a round due at 100, finishing at 130 leaves the next at 150; finishing at 210
        // is past 150 + 50, so the schedule restarts at 210.
        next += period;
        if (Steady::now() > next + period) {
            next = Steady::now();  // far behind: carry on from now rather than in a burst
        }
        std::unique_lock lock(wait_mutex);
        // The predicate is always false, so only the deadline or a stop request ends the wait, not
        // a spurious wakeup.
        wake.wait_until(lock, stop, next, [] { return false; });
    }
}

void ServerMatchRunner::look_at_presence(ServerMatch& match, double now) {
    if (!hooks_.presence) {
        return;
    }
    const auto ids = match.member_ids();
    const auto presence = hooks_.presence(match.server_id(), ids);
    // Stops at the shorter list, so an empty answer from the hook changes nobody.
    for (std::size_t i = 0; i < ids.size() && i < presence.size(); ++i) {
        const auto key = std::make_pair(match.server_id(), ids[i]);
        if (presence[i] == MemberPresence::Present) {
            absent_since_.erase(key);
            continue;
        }
        // try_emplace() keeps the time of the first absence, so later passes measure from there.
        // If that was 100, the member is marked gone from 100 + MATCH_ABSENT_SECONDS on, while
        // Left needs no waiting. Repeated marking does nothing, and coming back later clears the
        // timer but not the gone flag.
        const double since = absent_since_.try_emplace(key, now).first->second;
        if (presence[i] == MemberPresence::Left || now - since >= MATCH_ABSENT_SECONDS) {
            match.mark_gone(ids[i]);
        }
    }
}

void ServerMatchRunner::book(ServerMatch& match, double now) {
    // Taking the books marks the coins as paid, so each result has to reach pay() exactly once.
    const MatchBooks books = match.take_books();
    parts_.records.pay(books, now);
    if (!books.over) {
        return;
    }
    parts_.records.close(books, now);
    // The keys use the lobby's id, so leftovers would give its next match an absence that began in
    // this one.
    for (const MatchAccount& member : books.members) {
        absent_since_.erase(std::make_pair(match.server_id(), member.player_id));
    }
    // A new match of the same lobby may already run; the lobby is then not waiting.
    if (hooks_.match_ended && !find(match.server_id())) {
        hooks_.match_ended(match.server_id());
    }
}

void ServerMatchRunner::keep_books() {
    MutexLock books_lock(books_mutex_);
    std::vector<std::shared_ptr<ServerMatch>> running_now;
    std::vector<std::shared_ptr<ServerMatch>> ended;
    {
        MutexLock lock(mutex_);
        for (const Shard& shard : shards_) {
            for (const auto& [id, match] : shard) {
                running_now.push_back(match);
            }
        }
        // Taken under the same lock as the copy above, so no match is missed on its way between
        // the two. One that ends during this pass may be booked again in the next, with no coins
        // left to pay and over unset.
        ended.swap(finished_);
    }
    const double now = parts_.clock.epoch_seconds();
    for (auto& match : running_now) {
        look_at_presence(*match, now);
        book(*match, now);
    }
    for (auto& match : ended) {
        book(*match, now);
    }
}

}  // namespace kelvaro::server
