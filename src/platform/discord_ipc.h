#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// Discord's local channel: each message is a little-endian opcode and payload length (both
// 32 bits) followed by that many bytes of JSON.
enum class DiscordOpcode : std::uint32_t {
    handshake = 0,
    frame = 1,
    close = 2,
    ping = 3,
    pong = 4
};

struct DiscordFrame {
    std::uint32_t opcode = 0;
    std::string payload;
};

// Bigger frames than this end the connection: Discord's replies to our two commands are small.
inline constexpr std::size_t DISCORD_FRAME_MAX_BYTES = 64 * 1024;

std::string encode_discord_frame(DiscordOpcode opcode, std::string_view payload);

// Takes one whole frame from the front of `bytes`; nothing while it is incomplete. Throws
// std::runtime_error when the header announces more than DISCORD_FRAME_MAX_BYTES.
std::optional<DiscordFrame> take_discord_frame(std::string& bytes);

// discord-ipc-0 .. discord-ipc-9 in each folder in turn, in the order Discord's clients try them.
std::vector<std::filesystem::path> discord_ipc_paths(
    const std::vector<std::filesystem::path>& folders);

using DiscordDeadline = std::chrono::steady_clock::time_point;

// One connected Unix stream socket to the Discord application. Every wait has a deadline;
// `interrupt` may be called from another thread to end a wait under way at once.
class DiscordIpcSocket {
  public:
    DiscordIpcSocket() = default;
    ~DiscordIpcSocket();
    DiscordIpcSocket(DiscordIpcSocket&& other) noexcept;
    DiscordIpcSocket& operator=(DiscordIpcSocket&& other) noexcept;
    DiscordIpcSocket(const DiscordIpcSocket&) = delete;
    DiscordIpcSocket& operator=(const DiscordIpcSocket&) = delete;

    // The first of `paths` that accepts a connection; throws std::runtime_error when none
    // does.
    static DiscordIpcSocket connect_first(const std::vector<std::filesystem::path>& paths);

    bool is_open() const { return fd_ >= 0; }
    void send(DiscordOpcode opcode, std::string_view payload, DiscordDeadline deadline);
    // The next whole frame; throws on a closed connection, a bad frame or the deadline.
    DiscordFrame receive(DiscordDeadline deadline);
    // Shuts the socket down without closing it: a wait in another thread ends with an error.
    void interrupt();
    void close();

  private:
    explicit DiscordIpcSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::string pending_;
};

}  // namespace kelvaro
