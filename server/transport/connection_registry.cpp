#include "server/transport/connection_registry.h"

#include <vector>

namespace kelvaro::server {

std::uint64_t ConnectionRegistry::add(std::weak_ptr<PushConnection> connection) {
    std::lock_guard lock(mutex_);
    const auto id = next_id_++;
    connections_.emplace(id, std::move(connection));
    return id;
}

void ConnectionRegistry::remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
}

std::size_t ConnectionRegistry::size() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

bool ConnectionRegistry::push_to(std::uint64_t id, std::string text) {
    std::shared_ptr<PushConnection> target;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(id);
        if (it == connections_.end()) {
            return false;
        }
        target = it->second.lock();
    }
    if (!target) {
        return false;
    }
    target->push_text(std::move(text));  // outside the lock: it only queues
    return true;
}

void ConnectionRegistry::close_all() {
    std::vector<std::shared_ptr<PushConnection>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, weak] : connections_) {
            if (auto target = weak.lock()) {
                targets.push_back(std::move(target));
            }
        }
    }
    for (auto& target : targets) {
        target->close();
    }
}

}  // namespace kelvaro::server
