/*
 * Shows the running game in Discord by driving one socket through handshake, activity and
 * shutdown. Starting launches a worker that connects, waits for Discord's acceptance, sends the
 * activity and then ends, leaving the socket open. Closing raises a flag, interrupts the socket if
 * the worker is still busy with it, joins the worker and only then uses the socket itself. The
 * mutex guards just the flag and the pointer used for interrupting; the socket, options and nonce
 * counter rely on that join for their handover between threads.
 */
#include "platform/discord_presence.h"

#include <stdexcept>

#include "platform/client_logging.h"
#include "platform/json_store.h"

namespace kelvaro {

namespace {

// One limit shared by both farewell messages, so a stalled Discord delays the exit by about a
// second at most.
constexpr std::chrono::milliseconds CLOSE_TIMEOUT{1000};

DiscordDeadline deadline_after(std::chrono::milliseconds wait) {
    return std::chrono::steady_clock::now() + wait;
}

// Compact output. Invalid UTF-8 is replaced rather than making the dump throw.
std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parsing reports errors without exceptions; broken JSON or a non-object becomes an empty object,
// so callers can look up keys without checking the type first.
Json parse_payload(const DiscordFrame& frame) {
    Json payload = Json::parse(frame.payload, nullptr, false);
    return payload.is_object() ? payload : Json::object();
}

// Discord's refusal text: a CLOSE frame's `message`, or an ERROR event's `data.message`.
std::string refusal_text(const Json& payload) {
    if (payload.contains("message") && payload["message"].is_string()) {
        return payload["message"].get<std::string>();
    }
    if (payload.contains("data") && payload["data"].is_object()) {
        const Json& data = payload["data"];
        if (data.contains("message") && data["message"].is_string()) {
            return data["message"].get<std::string>();
        }
    }
    return "refused by Discord";
}

// The key is checked first because operator[] on a const object requires it to exist.
bool is_error_event(const Json& payload) {
    return payload.contains("evt") && payload["evt"] == "ERROR";
}

}  // namespace

DiscordPresence::~DiscordPresence() {
    close();
}

// A missing client id leaves the status at off, but once a worker has been launched further calls
// do nothing, even after a failure.
void DiscordPresence::start(DiscordPresenceOptions options) {
    if (status_ != Status::off || worker_.joinable()) {
        return;
    }
    if (options.client_id.empty()) {
        log_warning(
            "Failed to initialize Discord RPC: no Discord application id is set "
            "(KELVARO_DISCORD_CLIENT_ID); presence is off");
        return;
    }
    options_ = std::move(options);
    // Options and status are set before the thread exists, as the worker reads the options without
    // a lock and later overwrites the status.
    status_ = Status::connecting;
    worker_ = std::jthread([this] { connect_and_set(); });
}

void DiscordPresence::connect_and_set() {
    try {
        DiscordIpcSocket socket =
            DiscordIpcSocket::connect_first(discord_ipc_paths(options_.socket_folders));
        {
            MutexLock lock(mutex_);
            // A close() that came during connect_first found no socket to interrupt. Checking the
            // flag under the same lock that publishes the pointer means such a close is noticed
            // here, and a later one finds the pointer.
            if (closing_) {
                throw std::runtime_error("the game closed before Discord answered");
            }
            socket_ = std::move(socket);
            connecting_ = &socket_;
        }
        // A single deadline covers the handshake and the activity together, so a stream of pings
        // cannot prolong the attempt.
        const DiscordDeadline deadline = deadline_after(options_.reply_timeout);
        socket_.send(DiscordOpcode::handshake,
                     dump(Json{{"v", 1}, {"client_id", options_.client_id}}), deadline);
        // Discord may ask for a pong before it says READY: answered until READY comes.
        DiscordFrame ready = socket_.receive(deadline);
        while (ready.opcode == static_cast<std::uint32_t>(DiscordOpcode::ping)) {
            socket_.send(DiscordOpcode::pong, ready.payload, deadline);
            ready = socket_.receive(deadline);
        }
        // Anything but an ordinary frame, such as CLOSE, counts as a refusal, and so does an ERROR
        // event.
        if (ready.opcode != static_cast<std::uint32_t>(DiscordOpcode::frame) ||
            is_error_event(parse_payload(ready))) {
            throw std::runtime_error(refusal_text(parse_payload(ready)));
        }
        set_activity(deadline);
        MutexLock lock(mutex_);
        connecting_ = nullptr;
        // Catches a close() that arrived after the last reply was read. The throw releases the
        // lock before the handler below takes it again, which matters because the mutex is not
        // recursive.
        if (closing_) {
            throw std::runtime_error("the game is closing");
        }
        log_info("Discord presence set");
        status_ = Status::active;
    } catch (const std::exception& error) {
        bool closing = false;
        {
            MutexLock lock(mutex_);
            // Withdrawn before the socket is closed, so close() cannot interrupt a descriptor that
            // is being released.
            connecting_ = nullptr;
            closing = closing_;
        }
        socket_.close();
        // Logged before the status changes, so whoever sees `failed` also finds the reason.
        if (closing) {
            // An interrupted wait fails with some socket error; this message gives the real cause
            // instead.
            log_exception("Failed to initialize Discord RPC",
                          std::runtime_error("the game closed before Discord answered"));
        } else {
            log_exception("Failed to initialize Discord RPC", error);
        }
        status_ = Status::failed;
    }
}

// Returns only once Discord has confirmed this very command; a refusal, a lost connection or the
// deadline throws.
void DiscordPresence::set_activity(DiscordDeadline deadline) {
    const std::string nonce = next_nonce();
    const Json activity{{"details", DISCORD_ACTIVITY_DETAILS},
                        {"timestamps", {{"start", options_.start_time}}}};
    const Json command{{"cmd", "SET_ACTIVITY"},
                       {"args", {{"pid", options_.pid}, {"activity", activity}}},
                       {"nonce", nonce}};
    socket_.send(DiscordOpcode::frame, dump(command), deadline);
    // Discord answers every command with the same nonce; pings may come in between.
    while (true) {
        const DiscordFrame reply = socket_.receive(deadline);
        const Json payload = parse_payload(reply);
        if (reply.opcode == static_cast<std::uint32_t>(DiscordOpcode::ping)) {
            socket_.send(DiscordOpcode::pong, reply.payload, deadline);
            continue;
        }
        if (reply.opcode == static_cast<std::uint32_t>(DiscordOpcode::close)) {
            throw std::runtime_error(refusal_text(payload));
        }
        // Frames without a nonce read as an empty string, which never equals ours, so they are
        // skipped. An error event is judged only after this match.
        if (payload.value("nonce", std::string()) != nonce) {
            continue;
        }
        if (is_error_event(payload)) {
            throw std::runtime_error(refusal_text(payload));
        }
        return;
    }
}

void DiscordPresence::close() {
    {
        MutexLock lock(mutex_);
        closing_ = true;
        if (connecting_ != nullptr) {
            connecting_->interrupt();
        }
    }
    // Joined outside the lock, since the worker needs the mutex to finish. After this the socket
    // belongs to the calling thread.
    if (worker_.joinable()) {
        worker_.join();
    }
    // A failed worker has already closed its socket, and after a first close() the status is
    // closed, so neither case sends anything.
    if (status_ == Status::active) {
        clear_and_close();
    }
}

void DiscordPresence::clear_and_close() {
    try {
        const DiscordDeadline deadline = deadline_after(CLOSE_TIMEOUT);
        // A null activity removes the entry from the profile. No reply is awaited for it.
        const Json command{{"cmd", "SET_ACTIVITY"},
                           {"args", {{"pid", options_.pid}, {"activity", nullptr}}},
                           {"nonce", next_nonce()}};
        socket_.send(DiscordOpcode::frame, dump(command), deadline);
        socket_.send(DiscordOpcode::close, dump(Json{{"v", 1}, {"client_id", options_.client_id}}),
                     deadline);
    } catch (const std::exception& error) {
        log_exception("Failed to close Discord RPC", error);
    }
    // Outside the try block, so the descriptor is released and the status becomes closed even when
    // a send failed.
    socket_.close();
    status_ = Status::closed;
}

// The first is "kelvaro-1". No lock is needed: the worker counts while it runs, close() only after
// joining it.
std::string DiscordPresence::next_nonce() {
    return "kelvaro-" + std::to_string(++nonce_counter_);
}

}  // namespace kelvaro
