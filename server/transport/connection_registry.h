#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mutex.h"

namespace kelvaro::server {

// A live WebSocket connection the server can push frames to from any thread. Frames are
// queued and written in order by the connection itself (one writer); a peer whose queue
// overflows is dropped.
class PushConnection {
  public:
    virtual ~PushConnection() = default;
    // One frame shared by every connection it fans out to: a broadcast is not copied per peer.
    virtual void push_shared(std::shared_ptr<const std::string> frame) = 0;
    void push_text(std::string text) {
        push_shared(std::make_shared<const std::string>(std::move(text)));
    }
    virtual void close() = 0;

    // Connections with the same key are served by one event loop, and push_batch hands a
    // frame to a run of them in one go (a broadcast then costs one hand-over per loop, not
    // one per connection). By default there is no grouping and each gets push_shared.
    virtual const void* loop_key() const { return nullptr; }
    virtual void push_batch(std::span<const std::shared_ptr<PushConnection>> same_loop,
                            const std::shared_ptr<const std::string>& frame) {
        for (const auto& connection : same_loop) {
            connection->push_shared(frame);
        }
    }
};

// The account a push connection was identified as (with a valid session token).
struct ConnectionIdentity {
    std::int64_t player_id = 0;
    std::string username;  // as stored
    // As the client sent it: names match without regard to case, and the client compares
    // pushed names with what its player typed.
    std::string claimed_name;
};

// Every open WebSocket connection by id, and which of them are identified: the identified
// ones are what "online" means. Holds weak references, so a closed connection simply
// disappears; pushes are queued outside the registry's lock.
class ConnectionRegistry {
  public:
    std::uint64_t add(std::weak_ptr<PushConnection> connection);
    void remove(std::uint64_t id);
    std::size_t size() const;
    bool contains(std::uint64_t id) const;
    // Told the id of every connection that closes, outside the registry's lock (work waiting
    // for a closed connection is dropped this way). Add listeners before the server starts.
    void on_remove(std::function<void(std::uint64_t id)> listener);
    // False when the connection is gone.
    bool push_to(std::uint64_t id, std::string text);
    void close_all();

    // False when the connection has closed meanwhile (nothing is recorded then).
    bool identify(std::uint64_t id, ConnectionIdentity identity);
    void forget_identity(std::uint64_t id);
    std::optional<ConnectionIdentity> identity(std::uint64_t id) const;
    // Unbinds every connection of the player (after a ban); returns how many there were.
    std::size_t forget_player(std::int64_t player_id);

    // Each returns the number of connections the frame was queued on.
    std::size_t push_to_player(std::int64_t player_id, const std::string& text);
    // A frame made for each of the player's connections from its identity.
    std::size_t push_to_player_each(
        std::int64_t player_id,
        const std::function<std::string(const ConnectionIdentity&)>& make_frame);
    std::size_t push_to_identified(const std::string& text);
    // One frame to every identified connection of each player in `player_ids` (distinct ids),
    // found through the per-player index rather than a pass over every connection.
    std::size_t push_shared_to_players(const std::vector<std::int64_t>& player_ids,
                                       const std::shared_ptr<const std::string>& frame);

    std::size_t identified_count() const;
    // Distinct players with at least one identified connection.
    std::size_t identified_players() const;
    // Distinct usernames of identified connections, sorted.
    std::vector<std::string> online_usernames() const;
    bool is_online(std::int64_t player_id) const;

  private:
    struct Entry {
        std::weak_ptr<PushConnection> connection;
        std::optional<ConnectionIdentity> identity;
    };
    template <typename Pick>
    std::size_t push_where(const std::string& text, Pick pick);
    void index_identity(std::uint64_t id, const Entry& entry, bool add) REQUIRES(mutex_);

    mutable Mutex mutex_;
    std::uint64_t next_id_ GUARDED_BY(mutex_) = 1;
    std::unordered_map<std::uint64_t, Entry> connections_ GUARDED_BY(mutex_);
    std::size_t identified_ GUARDED_BY(mutex_) = 0;
    // Player id -> ids of the connections identified as that player.
    std::unordered_map<std::int64_t, std::vector<std::uint64_t>> by_player_ GUARDED_BY(mutex_);
    // Set before the server starts, read without the lock after that.
    std::vector<std::function<void(std::uint64_t)>> remove_listeners_;
};

}  // namespace kelvaro::server
