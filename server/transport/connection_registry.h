#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kelvaro::server {

// A live WebSocket connection the server can push frames to from any thread.
class PushConnection {
public:
    virtual ~PushConnection() = default;
    virtual void push_text(std::string text) = 0;
    virtual void close() = 0;
};

// Every open WebSocket connection by id; the place long-lived, identified connections will be
// looked up for pushes. Holds weak references, so a closed connection simply disappears.
class ConnectionRegistry {
public:
    std::uint64_t add(std::weak_ptr<PushConnection> connection);
    void remove(std::uint64_t id);
    std::size_t size() const;
    // False when the connection is gone.
    bool push_to(std::uint64_t id, std::string text);
    void close_all();

private:
    mutable std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::unordered_map<std::uint64_t, std::weak_ptr<PushConnection>> connections_;
};

}  // namespace kelvaro::server
