/*
 * Plays the server side of a Discord IPC conversation on a background thread while the test runs
 * its client. The thread takes one connection, cuts the byte stream into frames, records them and
 * sends back what the reply function returns. The test thread reads the record through polling
 * getters; the frame list and the closed flag are shared under one mutex. Destruction wakes the
 * thread and joins it before releasing the listener.
 */
#include "support/scripted_discord_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace kelvaro::test {

namespace {

// A hang-up also counts as readable, so the following accept or recv reports the end.
bool wait_readable(int fd, int timeout_ms) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeout_ms) > 0;
}

}  // namespace

ScriptedDiscordPeer::ScriptedDiscordPeer(std::filesystem::path path, Reply reply)
    : path_(std::move(path)), reply_(std::move(reply)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and its last byte is left alone, so the path stays null-terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
        throw std::runtime_error("cannot listen at " + path_.string());
    }
    // Started last, when the socket already listens: a client may connect as soon as the
    // constructor returns, even before the thread reaches its accept.
    thread_ = std::thread([this] { serve(); });
}

ScriptedDiscordPeer::~ScriptedDiscordPeer() {
    ::shutdown(listener_, SHUT_RDWR);
    // Joined before the close, so the thread cannot use a descriptor number that has been given to
    // something else. With a client still connected, this lasts until it closes or stays silent
    // for 10 s.
    thread_.join();
    ::close(listener_);
}

void ScriptedDiscordPeer::serve() {
    // One connection; the listener's shutdown (the destructor) ends the wait for it.
    if (!wait_readable(listener_, 10'000)) {
        return;
    }
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ++connections_;
    std::string pending;
    std::array<char, 4096> buffer{};
    while (wait_readable(fd, 10'000)) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            break;
        }
        // A read may hold half a frame or several, so the bytes collect here and the inner loop
        // takes out the whole ones.
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        while (auto frame = take_discord_frame(pending)) {
            {
                // Recorded before it is answered, so a client that has the answer can count on
                // frames() containing its request. The lock ends before the reply function runs
                // and thus does not hold up the getters.
                std::lock_guard lock(mutex_);
                frames_.push_back(*frame);
            }
            for (const DiscordFrame& answer : reply_(*frame)) {
                const std::string bytes =
                    encode_discord_frame(static_cast<DiscordOpcode>(answer.opcode), answer.payload);
                (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            }
        }
    }
    ::close(fd);
    // Set after the last frame was stored, so whoever sees the flag under the lock has the full
    // record.
    std::lock_guard lock(mutex_);
    closed_ = true;
}

// Returns all frames recorded so far, which may be more than `count`, or fewer after a close or
// the 10 s limit; callers check the size.
std::vector<DiscordFrame> ScriptedDiscordPeer::frames(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (frames_.size() >= count || closed_) {
                return frames_;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<DiscordFrame> ScriptedDiscordPeer::frames_after_close() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) {
                return frames_;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<DiscordFrame> ScriptedDiscordPeer::discord_like(const DiscordFrame& received) {
    const Json payload = payload_of(received);
    if (received.opcode == static_cast<std::uint32_t>(DiscordOpcode::handshake)) {
        return {{1, Json{{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", {{"v", 1}}}}.dump()}};
    }
    if (received.opcode == static_cast<std::uint32_t>(DiscordOpcode::frame)) {
        // The command and nonce are echoed so the client can match answer to request: a nonce of
        // "7" comes back as "7". Opcodes other than these two get no answer.
        return {{1, Json{{"cmd", payload.value("cmd", "")},
                         {"evt", nullptr},
                         {"data", Json::object()},
                         {"nonce", payload.value("nonce", "")}}
                        .dump()}};
    }
    return {};
}

Json payload_of(const DiscordFrame& frame) {
    // Parsing without exceptions: malformed text gives a discarded value, which does not throw on
    // the peer's thread.
    return Json::parse(frame.payload, nullptr, false);
}

}  // namespace kelvaro::test
