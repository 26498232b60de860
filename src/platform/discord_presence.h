#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/discord_ipc.h"
#include "platform/mutex.h"

namespace kelvaro {

inline constexpr const char* DISCORD_ACTIVITY_DETAILS = "Playing Kelvaro 2D";

struct DiscordPresenceOptions {
    std::string client_id;  // the Discord application id; empty = no presence
    // Where Discord's discord-ipc-N sockets may live, tried in order.
    std::vector<std::filesystem::path> socket_folders;
    std::int64_t start_time = 0;  // seconds since the epoch: the game's start
    std::int64_t pid = 0;         // the process the activity belongs to
    std::chrono::milliseconds reply_timeout{5000};
};

// The game's activity on the player's Discord profile, over Discord's local socket. The
// connection is made on a thread of its own, so a Discord that is slow or silent never
// holds the game; `close` (an exit action) clears the activity and ends the connection.
class DiscordPresence {
  public:
    enum class Status { off, connecting, active, failed, closed };

    DiscordPresence() = default;
    ~DiscordPresence();
    DiscordPresence(const DiscordPresence&) = delete;
    DiscordPresence& operator=(const DiscordPresence&) = delete;

    // Without a client id: one log line and no connection attempt. Otherwise connects,
    // shakes hands and sets the activity in the background; a failure is logged as
    // "Failed to initialize Discord RPC" and leaves the presence off. Once per object.
    void start(DiscordPresenceOptions options);
    // Ends a connection still being made, or clears the activity and closes the connection
    // (a failure there is logged as "Failed to close Discord RPC"). Safe to call again.
    void close();
    Status status() const { return status_.load(); }

  private:
    void connect_and_set();
    void set_activity(DiscordDeadline deadline);
    void clear_and_close();
    std::string next_nonce();

    DiscordPresenceOptions options_;
    // The worker's while it runs, `close`'s after it has been joined.
    DiscordIpcSocket socket_;
    int nonce_counter_ = 0;
    Mutex mutex_;
    // The socket while a connection is being made: `close` interrupts it there.
    DiscordIpcSocket* connecting_ GUARDED_BY(mutex_) = nullptr;
    bool closing_ GUARDED_BY(mutex_) = false;
    std::atomic<Status> status_{Status::off};
    std::jthread worker_;
};

}  // namespace kelvaro
