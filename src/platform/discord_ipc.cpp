/*
 * Carries length-prefixed messages over a Unix stream socket, with a deadline on every wait. A
 * connection comes from trying candidate paths in turn; from then on each message is encoded into
 * one buffer and written out, while incoming bytes collect in a pending buffer until a whole frame
 * can be cut from its front. The descriptor is non-blocking, so sending and receiving wait only in
 * a poll helper that watches the deadline. Failures surface as std::runtime_error, and one object
 * at a time owns the descriptor.
 */
#include "platform/discord_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kelvaro {

namespace {

// Appends the low byte first whatever the host's byte order: 258 (0x102) becomes 02 01 00 00.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Needs at least four bytes. The unsigned char cast keeps a byte such as 0xFF from being
// sign-extended and flooding the higher bits.
std::uint32_t get_u32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    }
    return value;
}

// Reads errno, so call it before anything else that could overwrite the value.
std::runtime_error system_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// A passed deadline gives 0, since a negative timeout would make poll wait forever. The upper
// limit keeps the value well inside an int.
int remaining_ms(DiscordDeadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 60'000));
}

// Waits until the socket is ready for `events`; throws at the deadline.
void wait_ready(int fd, short events, DiscordDeadline deadline) {
    // A signal (EINTR) restarts the poll with the time still left, so repeated signals cannot
    // stretch the deadline.
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remaining_ms(deadline));
        // Also true for a hang-up or socket error; the caller's next send or recv then reports it.
        // This is how a shutdown from another thread ends the wait.
        if (ready > 0) {
            return;
        }
        if (ready == 0) {
            throw std::runtime_error("Discord did not answer in time");
        }
        if (errno != EINTR) {
            throw system_error("poll failed");
        }
    }
}

int connect_one(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // An exact fit is refused too, because the copy below includes the terminating null byte.
    if (text.size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        throw system_error("socket failed");
    }
    // Non-blocking: a listener whose backlog is full refuses at once instead of holding us.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Built before the descriptor is closed, as close may change errno.
        const std::runtime_error error = system_error("cannot connect to " + text);
        ::close(fd);
        throw error;
    }
    return fd;
}

}  // namespace

// The 8-byte header counts only the payload: opcode 1 with "{}" gives 01 00 00 00 02 00 00 00 and
// then the two characters.
std::string encode_discord_frame(DiscordOpcode opcode, std::string_view payload) {
    std::string out;
    out.reserve(8 + payload.size());
    put_u32(out, static_cast<std::uint32_t>(opcode));
    put_u32(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return out;
}

// Leaves `bytes` untouched until the whole frame is there, so the caller can append more and ask
// again.
std::optional<DiscordFrame> take_discord_frame(std::string& bytes) {
    if (bytes.size() < 8) {
        return std::nullopt;
    }
    const std::uint32_t length = get_u32(std::string_view(bytes).substr(4, 4));
    // Checked before waiting for the body, so an absurd length cannot make the caller buffer up to
    // 4 GiB.
    if (length > DISCORD_FRAME_MAX_BYTES) {
        throw std::runtime_error("Discord frame too large");
    }
    if (bytes.size() < 8 + static_cast<std::size_t>(length)) {
        return std::nullopt;
    }
    DiscordFrame frame{get_u32(bytes), bytes.substr(8, length)};
    // Bytes after the frame stay for the next call: with 30 bytes buffered and a length of 10, 18
    // go and 12 remain.
    bytes.erase(0, 8 + static_cast<std::size_t>(length));
    return frame;
}

std::vector<std::filesystem::path> discord_ipc_paths(
    const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> paths;
    for (const auto& folder : folders) {
        for (int i = 0; i < 10; ++i) {
            paths.push_back(folder / ("discord-ipc-" + std::to_string(i)));
        }
    }
    return paths;
}

DiscordIpcSocket::~DiscordIpcSocket() {
    close();
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here. Bytes already read move along with it.
DiscordIpcSocket::DiscordIpcSocket(DiscordIpcSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}

DiscordIpcSocket& DiscordIpcSocket::operator=(DiscordIpcSocket&& other) noexcept {
    if (this != &other) {
        // Releases the descriptor held so far, which would otherwise leak when overwritten.
        close();
        fd_ = std::exchange(other.fd_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

// A path that fails is skipped and its own reason dropped; only when all have failed does an error
// go out, naming the folders tried.
DiscordIpcSocket DiscordIpcSocket::connect_first(const std::vector<std::filesystem::path>& paths) {
    for (const auto& path : paths) {
        try {
            return DiscordIpcSocket(connect_one(path));
        } catch (const std::runtime_error&) {
            // The next one: Discord takes the first free name.
        }
    }
    std::string where;
    for (const auto& path : paths) {
        const std::string folder = path.parent_path().string();
        if (where.find(folder) == std::string::npos) {
            where += (where.empty() ? "" : ", ") + folder;
        }
    }
    if (where.empty()) {
        where = "?";
    }
    throw std::runtime_error("Discord is not running (no discord-ipc socket in " + where +
                             " accepts a connection)");
}

void DiscordIpcSocket::send(DiscordOpcode opcode, std::string_view payload,
                            DiscordDeadline deadline) {
    const std::string bytes = encode_discord_frame(opcode, payload);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process. A short write only advances `sent`, and the loop sends the
        // rest.
        const ssize_t n =
            ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            wait_ready(fd_, POLLOUT, deadline);
        } else {
            throw system_error("cannot write to Discord");
        }
    }
}

DiscordFrame DiscordIpcSocket::receive(DiscordDeadline deadline) {
    std::array<char, 4096> buffer{};
    while (true) {
        // Looked at before waiting: one recv may have brought several frames, and polling for more
        // bytes could then time out with a complete frame in hand.
        if (auto frame = take_discord_frame(pending_)) {
            return *frame;
        }
        wait_ready(fd_, POLLIN, deadline);
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            pending_.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0) {
            // Zero bytes means the stream has ended, either by the peer or by interrupt() on this
            // side.
            throw std::runtime_error("Discord closed the connection");
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            throw system_error("cannot read from Discord");
        }
    }
}

// The descriptor stays open so that its number cannot be reused while another thread still polls
// it; the owner closes it afterwards.
void DiscordIpcSocket::interrupt() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RDWR);
    }
}

void DiscordIpcSocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a repeated close harmless. Clearing the pending bytes keeps a partial frame from
        // being read as the start of a later connection's data.
        fd_ = -1;
    }
    pending_.clear();
}

}  // namespace kelvaro
