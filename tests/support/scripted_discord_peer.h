#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/discord_ipc.h"
#include "platform/json_store.h"

namespace kelvaro::test {

// A stand-in for the Discord application: a Unix socket listening at `path` that accepts one
// connection, records every frame it reads and answers each through `reply` (nothing when
// it returns no frames).
class ScriptedDiscordPeer {
  public:
    using Reply = std::function<std::vector<DiscordFrame>(const DiscordFrame& received)>;

    ScriptedDiscordPeer(std::filesystem::path path, Reply reply);
    ~ScriptedDiscordPeer();

    // Waits (up to 10 s) until `count` frames have come or the connection has closed.
    std::vector<DiscordFrame> frames(std::size_t count);
    // The frames so far, once the client has closed its end (waits up to 10 s).
    std::vector<DiscordFrame> frames_after_close();
    int connections() const { return connections_.load(); }

    // The usual Discord: READY after the handshake, an answer with the nonce to a command.
    static std::vector<DiscordFrame> discord_like(const DiscordFrame& received);

  private:
    void serve();
    std::filesystem::path path_;
    Reply reply_;
    int listener_ = -1;
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<DiscordFrame> frames_;
    bool closed_ = false;
    std::thread thread_;
};

// The JSON of a frame's payload.
Json payload_of(const DiscordFrame& frame);

}  // namespace kelvaro::test
