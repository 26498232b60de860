/*
 * Keeps a table of push connections by id, plus an index from player to connection ids, both
 * guarded by one mutex. A connection enters with add(), may be bound to an account by identify(),
 * and leaves through remove(). The table, the index and the identified count change together under
 * one hold of the lock, so readers never see them disagree. Pushes and close_all() work in two
 * steps: turn weak references into owning ones under the lock, then release it and call the
 * connections. A connection can therefore leave the table between the two steps and still be
 * handed the frame.
 */
#include "server/transport/connection_registry.h"

#include <algorithm>
#include <functional>
#include <set>

namespace kelvaro::server {

// Ids count up from 1 and are not handed out again after a removal, so a stale id finds nothing
// rather than a newer connection. The entry starts without an identity.
std::uint64_t ConnectionRegistry::add(std::weak_ptr<PushConnection> connection) {
    MutexLock lock(mutex_);
    const auto id = next_id_++;
    connections_.emplace(id, Entry{std::move(connection), std::nullopt});
    return id;
}

// Adds or removes one id in the list of the player named by the entry's current identity. Callers
// must therefore remove before they change or clear that identity, and add after they set it; with
// no identity it does nothing.
void ConnectionRegistry::index_identity(std::uint64_t id, const Entry& entry, bool add) {
    if (!entry.identity) {
        return;
    }
    auto& ids = by_player_[entry.identity->player_id];
    if (add) {
        ids.push_back(id);
        return;
    }
    std::erase(ids, id);
    // An emptied list is dropped with its key, because identified_players() takes the size of this
    // map as the number of players online. It also clears the empty list that operator[] makes for
    // a player not yet in the index.
    if (ids.empty()) {
        by_player_.erase(entry.identity->player_id);
    }
}

// An unknown id returns before the listeners run, so removing the same id twice notifies them
// once.
void ConnectionRegistry::remove(std::uint64_t id) {
    {
        MutexLock lock(mutex_);
        const auto it = connections_.find(id);
        if (it == connections_.end()) {
            return;
        }
        if (it->second.identity) {
            --identified_;
        }
        // Has to come before the erase: the index finds the player through the entry's identity.
        index_identity(id, it->second, false);
        connections_.erase(it);
    }
    // The lock is released by now, so a listener may call back into the registry; the id it gets
    // is no longer in the table.
    for (const auto& listener : remove_listeners_) {
        listener(id);
    }
}

std::size_t ConnectionRegistry::size() const {
    MutexLock lock(mutex_);
    return connections_.size();
}

bool ConnectionRegistry::contains(std::uint64_t id) const {
    MutexLock lock(mutex_);
    return connections_.count(id) != 0;
}

void ConnectionRegistry::on_remove(std::function<void(std::uint64_t id)> listener) {
    remove_listeners_.push_back(std::move(listener));
}

bool ConnectionRegistry::push_to(std::uint64_t id, std::string text) {
    std::shared_ptr<PushConnection> target;
    {
        MutexLock lock(mutex_);
        const auto it = connections_.find(id);
        if (it == connections_.end()) {
            return false;
        }
        // The owning pointer keeps the connection alive after the lock is released. An entry whose
        // connection is already destroyed gives null here, and the caller gets false just as for
        // an unknown id.
        target = it->second.connection.lock();
    }
    if (!target) {
        return false;
    }
    target->push_text(std::move(text));  // outside the lock: it only queues
    return true;
}

// Closes what is still alive but erases nothing: entries leave the table only through remove().
// The targets are gathered first because a close() that led to remove() would need this same
// mutex.
void ConnectionRegistry::close_all() {
    std::vector<std::shared_ptr<PushConnection>> targets;
    {
        MutexLock lock(mutex_);
        for (auto& [id, entry] : connections_) {
            if (auto target = entry.connection.lock()) {
                targets.push_back(std::move(target));
            }
        }
    }
    for (auto& target : targets) {
        target->close();
    }
}

bool ConnectionRegistry::identify(std::uint64_t id, ConnectionIdentity identity) {
    MutexLock lock(mutex_);
    const auto it = connections_.find(id);
    if (it == connections_.end()) {
        return false;
    }
    // Only the first identification counts. If connection 7 moves from player 1 to player 2, the
    // next lines take 7 out of player 1's list and put it in player 2's, and identified_ stays as
    // it was.
    if (!it->second.identity) {
        ++identified_;
    }
    index_identity(id, it->second, false);
    it->second.identity = std::move(identity);
    index_identity(id, it->second, true);
    return true;
}

void ConnectionRegistry::forget_identity(std::uint64_t id) {
    MutexLock lock(mutex_);
    const auto it = connections_.find(id);
    if (it != connections_.end() && it->second.identity) {
        // Before the reset, while the entry still names the player whose list holds this id.
        index_identity(id, it->second, false);
        it->second.identity.reset();
        --identified_;
    }
}

std::optional<ConnectionIdentity> ConnectionRegistry::identity(std::uint64_t id) const {
    MutexLock lock(mutex_);
    const auto it = connections_.find(id);
    if (it == connections_.end()) {
        return std::nullopt;
    }
    return it->second.identity;
}

// Clears the identities directly and then drops the player's whole index list once, instead of
// calling index_identity() per connection. The connections stay open and in the table,
// unidentified.
std::size_t ConnectionRegistry::forget_player(std::int64_t player_id) {
    MutexLock lock(mutex_);
    std::size_t count = 0;
    for (auto& [id, entry] : connections_) {
        if (entry.identity && entry.identity->player_id == player_id) {
            entry.identity.reset();
            --identified_;
            ++count;
        }
    }
    by_player_.erase(player_id);
    return count;
}

// Sends one text to the connections whose entry satisfies `pick`. `pick` runs under the lock, so
// it must not call the registry's public methods.
template <typename Pick>
std::size_t ConnectionRegistry::push_where(const std::string& text, Pick pick) {
    std::vector<std::shared_ptr<PushConnection>> targets;
    {
        MutexLock lock(mutex_);
        for (auto& [id, entry] : connections_) {
            if (pick(entry)) {
                if (auto target = entry.connection.lock()) {
                    targets.push_back(std::move(target));
                }
            }
        }
    }
    const auto frame = std::make_shared<const std::string>(text);
    // Brings connections of one loop next to each other so that the pass below can cut them into
    // runs. std::less is used because a plain < between unrelated pointers has no guaranteed
    // order.
    std::stable_sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) {
        return std::less<const void*>()(a->loop_key(), b->loop_key());
    });
    for (std::size_t begin = 0; begin < targets.size();) {
        std::size_t end = begin + 1;
        const void* key = targets[begin]->loop_key();
        // A null key means no grouping, so such a connection forms a run of one. With keys A, A, B
        // the runs are [0, 2) and [2, 3): two push_batch calls for three connections.
        while (end < targets.size() && key && targets[end]->loop_key() == key) {
            ++end;
        }
        targets[begin]->push_batch(
            std::span<const std::shared_ptr<PushConnection>>(targets.data() + begin, end - begin),
            frame);
        begin = end;
    }
    return targets.size();
}

std::size_t ConnectionRegistry::push_to_player(std::int64_t player_id, const std::string& text) {
    return push_where(text, [player_id](const Entry& entry) {
        return entry.identity && entry.identity->player_id == player_id;
    });
}

std::size_t ConnectionRegistry::push_to_player_each(
    std::int64_t player_id,
    const std::function<std::string(const ConnectionIdentity&)>& make_frame) {
    std::vector<std::pair<std::shared_ptr<PushConnection>, ConnectionIdentity>> targets;
    {
        MutexLock lock(mutex_);
        for (auto& [id, entry] : connections_) {
            if (entry.identity && entry.identity->player_id == player_id) {
                if (auto target = entry.connection.lock()) {
                    // The identity is copied so that make_frame can run after the lock is
                    // released, even if the connection is identified anew meanwhile.
                    targets.emplace_back(std::move(target), *entry.identity);
                }
            }
        }
    }
    for (auto& [target, identity] : targets) {
        target->push_text(make_frame(identity));
    }
    return targets.size();
}

std::size_t ConnectionRegistry::push_to_identified(const std::string& text) {
    return push_where(text, [](const Entry& entry) { return entry.identity.has_value(); });
}

std::size_t ConnectionRegistry::push_shared_to_players(
    const std::vector<std::int64_t>& player_ids, const std::shared_ptr<const std::string>& frame) {
    std::vector<std::shared_ptr<PushConnection>> targets;
    {
        MutexLock lock(mutex_);
        // Players without an identified connection are skipped, and one with two connections adds
        // two to the result. An id listed twice would get the frame twice, hence the demand for
        // distinct ids.
        for (const std::int64_t player_id : player_ids) {
            const auto found = by_player_.find(player_id);
            if (found == by_player_.end()) {
                continue;
            }
            for (const std::uint64_t id : found->second) {
                const auto it = connections_.find(id);
                if (it == connections_.end()) {
                    continue;
                }
                if (auto target = it->second.connection.lock()) {
                    targets.push_back(std::move(target));
                }
            }
        }
    }
    for (const auto& target : targets) {
        target->push_shared(frame);  // outside the lock: it only queues
    }
    return targets.size();
}

std::size_t ConnectionRegistry::identified_count() const {
    MutexLock lock(mutex_);
    return identified_;
}

std::size_t ConnectionRegistry::identified_players() const {
    MutexLock lock(mutex_);
    return by_player_.size();
}

std::vector<std::string> ConnectionRegistry::online_usernames() const {
    // The set both sorts the names and merges them: a player with three connections is listed
    // once.
    std::set<std::string> names;
    {
        MutexLock lock(mutex_);
        for (const auto& [id, entry] : connections_) {
            if (entry.identity) {
                names.insert(entry.identity->username);
            }
        }
    }
    return {names.begin(), names.end()};
}

// Goes by the table alone and does not check the weak reference, so a player stays online until
// remove() or a forget call clears the entry.
bool ConnectionRegistry::is_online(std::int64_t player_id) const {
    MutexLock lock(mutex_);
    return std::any_of(connections_.begin(), connections_.end(), [player_id](const auto& item) {
        return item.second.identity && item.second.identity->player_id == player_id;
    });
}

}  // namespace kelvaro::server
