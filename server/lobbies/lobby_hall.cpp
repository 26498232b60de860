/*
 * Passes lobby changes to the book one at a time under a mutex and pushes the resulting notices to
 * players before the lock is released. Changes go through apply(), which also collects the lobbies
 * that closed and tells the match runner about them once the lock is free. Updates that come too
 * soon after the last one are only marked as waiting, and a background thread sends them when
 * their interval ends. Starting a match on the server checks the lobby, starts the runner
 * unlocked, then records the match in a second locked step.
 */
#include "server/lobbies/lobby_hall.h"

#include "server/lobbies/join_ticket.h"
#include "server/lobbies/lobby_records.h"
#include "server/server_log.h"

namespace kelvaro::server {

LobbyHall::LobbyHall(LobbyLimits limits, ConnectionRegistry& connections, MatchRunner& runner)
    : book_(limits),
      connections_(connections),
      runner_(runner),
      update_sender_([this](std::stop_token stop) { send_waiting_updates(stop); }) {}

// The stop request also ends the thread's wait, since that wait was given the stop token. An
// update still waiting at that point is not sent.
LobbyHall::~LobbyHall() {
    update_sender_.request_stop();
    update_sender_.join();
}

void LobbyHall::send_update(std::int64_t lobby_id, UpdatePace& pace, SteadyTime now) {
    pace.waiting = false;
    pace.last_sent = now;
    const Lobby* lobby = book_.find(lobby_id);
    if (!lobby) {
        return;  // closed meanwhile: its members were told so
    }
    // Built from the book as it is now and sent to the present members, so several changes merged
    // into one waiting update go out as a single push of the latest state.
    const std::string frame = lobby_update_event(*lobby);
    for (const auto player_id : member_ids(*lobby)) {
        connections_.push_to_player(player_id, frame);
    }
}

void LobbyHall::deliver(const std::vector<LobbyNotice>& notices) {
    const SteadyTime now = std::chrono::steady_clock::now();
    bool wake = false;
    for (const auto& notice : notices) {
        if (notice.update) {
            UpdatePace& pace = update_pace_[notice.lobby_id];
            // With an interval of 1000 ms, say, and updates at 0, 300 and 700 ms: the first goes
            // out at once, the second sets `waiting`, the third changes nothing, and the sender
            // thread pushes the state holding both at 1000 ms.
            if (!pace.waiting && now - pace.last_sent >= LOBBY_UPDATE_INTERVAL) {
                pace.last_sent = now;
                for (const auto player_id : notice.recipients) {
                    connections_.push_to_player(player_id, notice.frame);
                }
            } else if (!pace.waiting) {
                pace.waiting = true;
                wake = true;
            }
            continue;
        }
        // find, not [], so that a lobby without updates gets no pace entry. The book has already
        // changed by now, so the update sent ahead shows the state after the change.
        const auto pace = update_pace_.find(notice.lobby_id);
        if (pace != update_pace_.end() && pace->second.waiting) {
            send_update(notice.lobby_id, pace->second, now);  // keeps the order of the two
        }
        for (const auto player_id : notice.recipients) {
            connections_.push_to_player(player_id, notice.frame);
        }
    }
    if (wake) {
        ++update_wakes_;
        update_due_.notify_all();
    }
}

// Holds mutex_ except while it waits, so the scan sees the book and the pace map unchanged by
// other threads.
void LobbyHall::send_waiting_updates(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        std::optional<SteadyTime> next;
        const SteadyTime now = std::chrono::steady_clock::now();
        try {
            for (auto& [id, pace] : update_pace_) {
                if (pace.waiting && now - pace.last_sent >= LOBBY_UPDATE_INTERVAL) {
                    send_update(id, pace, now);
                }
                // Those just sent are no longer waiting, so this keeps the earliest time among
                // updates not yet due: of 400 and 250 ms from now, it wakes at 250.
                if (pace.waiting) {
                    const SteadyTime due = pace.last_sent + LOBBY_UPDATE_INTERVAL;
                    next = next ? std::min(*next, due) : due;
                }
            }
        } catch (const std::exception& error) {
            // Caught inside the loop, because an exception leaving a thread's function would end
            // the whole process.
            server_log_error(std::string("lobby update failed: ") + error.what());
        }
        // Read under the lock that deliver() needs to raise it, so an update marked after this
        // scan cannot be missed: the counter then differs and the wait returns.
        const std::uint64_t wakes = update_wakes_;
        auto woken = [this, wakes] { return update_wakes_ != wakes; };
        if (next) {
            update_due_.wait_until(lock, stop, *next, woken);
        } else {
            update_due_.wait(lock, stop, woken);
        }
    }
}

void LobbyHall::end_matches_of(const std::vector<std::int64_t>& closed) {
    for (const auto id : closed) {
        runner_.lobby_closed(id);
    }
}

// Runs `change` exactly once, which is why callers may move their arguments inside it. Delivering
// under the same lock keeps the pushes of two changes from swapping places.
template <typename Change>
LobbyOutcome LobbyHall::apply(Change change) {
    std::vector<std::int64_t> closed;
    LobbyOutcome outcome;
    {
        std::lock_guard lock(mutex_);
        outcome = change(book_);
        deliver(outcome.notices);
        closed = book_.take_closed();
        for (const auto id : closed) {
            // Done after deliver(), which could otherwise create the entry again and leave it
            // behind for a lobby that is gone.
            update_pace_.erase(id);
        }
    }
    // Called with the lock released: mutex_ is not recursive, so a runner calling back into the
    // hall from here would deadlock if it were still held.
    end_matches_of(closed);
    return outcome;
}

LobbyOutcome LobbyHall::create(LobbyBook::NewLobby wanted, const LobbyPlayer& creator, double now) {
    const std::size_t online = connections_.identified_players();
    return apply(
        [&](LobbyBook& book) { return book.create(std::move(wanted), creator, now, online); });
}

// The caller checks the password on a copy from find(), so hashing a guess does not hold the lock.
// The lobby may have changed since, and the book has the last word.
LobbyOutcome LobbyHall::join(std::int64_t id, const LobbyPlayer& player, bool password_checked,
                             double now) {
    return apply([&](LobbyBook& book) { return book.join(id, player, password_checked, now); });
}

LobbyOutcome LobbyHall::leave(std::int64_t id, std::int64_t player_id) {
    return apply([&](LobbyBook& book) { return book.leave(id, player_id); });
}

LobbyOutcome LobbyHall::kick(std::int64_t id, std::int64_t leader_id,
                             const std::string& target_name) {
    return apply([&](LobbyBook& book) { return book.kick(id, leader_id, target_name); });
}

LobbyOutcome LobbyHall::set_ready(std::int64_t id, std::int64_t player_id, bool ready) {
    return apply([&](LobbyBook& book) { return book.set_ready(id, player_id, ready); });
}

LobbyOutcome LobbyHall::start_peer(std::int64_t id, std::int64_t player_id, LobbyMatch match) {
    match.mode = "peer";
    match.host_player_id = player_id;
    return apply([&](LobbyBook& book) {
        // Tickets are made in the same locked step as the start, so they match the members the
        // lobby has at that moment. For an unknown lobby none are made and book.start gives the
        // answer.
        if (const Lobby* lobby = book.find(id)) {
            for (const LobbyMember& member : lobby->members) {
                match.join_tickets[member.player.id] = new_join_ticket();
            }
        }
        return book.start(id, player_id, std::move(match));
    });
}

LobbyOutcome LobbyHall::start_on_server(std::int64_t id, std::int64_t player_id,
                                        std::string reason) {
    LobbyOutcome allowed;
    {
        std::lock_guard lock(mutex_);
        allowed = book_.check_start(id, player_id);
    }
    if (!allowed.ok()) {
        return allowed;
    }
    // Outside the lock: starting a match may take its time.
    if (auto refusal = runner_.start(*allowed.lobby)) {
        return LobbyOutcome::refused(std::move(*refusal));
    }
    LobbyMatch match;
    match.mode = "backend";
    match.reason = std::move(reason);
    // The lock was free while the runner started, so the earlier check may be outdated and
    // book.start can still refuse.
    auto outcome =
        apply([&](LobbyBook& book) { return book.start(id, player_id, std::move(match)); });
    if (!outcome.ok()) {
        runner_.lobby_closed(id);  // the lobby changed meanwhile: nobody was told of this match
    }
    return outcome;
}

// Follows the same steps as start_on_server, with the book's take-over checks in place of its
// start checks.
LobbyOutcome LobbyHall::take_over_peer_match(std::int64_t id, std::int64_t member_id) {
    LobbyOutcome allowed;
    {
        std::lock_guard lock(mutex_);
        allowed = book_.check_take_over(id, member_id);
    }
    if (!allowed.ok()) {
        return allowed;
    }
    if (auto refusal = runner_.start(*allowed.lobby)) {  // outside the lock, as a start
        return LobbyOutcome::refused(std::move(*refusal));
    }
    LobbyMatch match;
    match.mode = "backend";
    match.reason = "host_unreachable";
    auto outcome =
        apply([&](LobbyBook& book) { return book.take_over(id, member_id, std::move(match)); });
    if (!outcome.ok()) {
        runner_.lobby_closed(id);  // taken over or ended meanwhile: nobody was told of this one
    }
    return outcome;
}

LobbyOutcome LobbyHall::end_server_match(std::int64_t id) {
    return apply([&](LobbyBook& book) { return book.end_server_match(id); });
}

LobbyOutcome LobbyHall::check_ticket(std::int64_t id, std::int64_t asker_id,
                                     const std::string& username, const std::string& ticket) {
    std::lock_guard lock(mutex_);
    // Asks the book directly instead of through apply(), so this check pushes nothing to anyone.
    return book_.check_ticket(id, asker_id, username, ticket);
}

std::optional<Lobby> LobbyHall::find(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    const Lobby* lobby = book_.find(id);
    // Copied because the book's pointer is only good under the lock. The copy can be outdated by
    // the time the caller reads it.
    return lobby ? std::optional(*lobby) : std::nullopt;
}

std::vector<Lobby> LobbyHall::newest(std::size_t limit) const {
    std::lock_guard lock(mutex_);
    return book_.newest(limit);
}

std::optional<std::vector<std::string>> LobbyHall::member_names(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    const Lobby* lobby = book_.find(id);
    if (!lobby) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& member : lobby->members) {
        names.push_back(member.player.username);
    }
    return names;
}

std::size_t LobbyHall::size() const {
    std::lock_guard lock(mutex_);
    return book_.size();
}

void LobbyHall::sweep_absent(double now) {
    // size() takes and frees the lock itself; calling it inside apply() would lock mutex_ twice on
    // one thread.
    if (size() == 0) {
        return;  // spares the list of everybody online
    }
    const auto online = connections_.online_usernames();  // sorted
    apply([&](LobbyBook& book) {
        // Wrapped in an outcome so that apply() delivers the sweep's notices; the outcome itself
        // is not read.
        return LobbyOutcome{std::nullopt, book.sweep_absent(online, now), {}};
    });
}

void LobbyHall::close_all(const std::string& reason) {
    // Going through apply() also passes the lobbies the book reports as closed on to the runner.
    apply([&](LobbyBook& book) { return LobbyOutcome{std::nullopt, book.close_all(reason), {}}; });
}

}  // namespace kelvaro::server
