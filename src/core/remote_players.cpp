/*
 * Finds players by a linear search over a vector, which keeps first-seen order; `entry` adds a
 * name only after `find` misses, so names stay unique.
 */
#include "core/remote_players.h"

#include <algorithm>
#include <stdexcept>

namespace kelvaro {

RemotePlayer* RemotePlayers::find(const std::string& name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&name](const auto& entry) { return entry.first == name; });
    return it == entries_.end() ? nullptr : &it->second;
}

const RemotePlayer* RemotePlayers::find(const std::string& name) const {
    // The cast only reuses the search above, which changes nothing.
    return const_cast<RemotePlayers*>(this)->find(name);
}

const RemotePlayer& RemotePlayers::at(const std::string& name) const {
    const RemotePlayer* player = find(name);
    if (player == nullptr) {
        throw std::out_of_range("no remote player " + name);
    }
    return *player;
}

RemotePlayer& RemotePlayers::entry(const std::string& name) {
    if (RemotePlayer* existing = find(name)) {
        return *existing;
    }
    // Growing the vector may move its entries: pointers and references from earlier `find`, `at`
    // or `entry` calls must not be used after this.
    entries_.emplace_back(name, RemotePlayer{});
    return entries_.back().second;
}

void RemotePlayers::keep_only(const std::set<std::string>& present) {
    std::erase_if(entries_,
                  [&present](const auto& entry) { return !present.contains(entry.first); });
}

}  // namespace kelvaro
