#include "backend/push_channel.h"

#include <cmath>

namespace kelvaro {

void ChatHistory::append(Json entry) {
    MutexLock lock(mutex_);
    entries_.push_back(std::move(entry));
    // The oldest entries go first once the limit is passed.
    while (entries_.size() > CHAT_HISTORY_LIMIT) {
        entries_.pop_front();
    }
}

void ChatHistory::clear() {
    MutexLock lock(mutex_);
    entries_.clear();
}

// Returns a copy, so the caller can walk it without holding the lock.
std::vector<Json> ChatHistory::entries() const {
    MutexLock lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

// Holds `send_lock_` for its lifetime. Its constructor gets the lock ahead of a poll that would
// otherwise keep it for a whole receive window.
class SCOPED_CAPABILITY PushChannel::SenderTurn {
  public:
    explicit SenderTurn(PushChannel& channel) ACQUIRE(channel.send_lock_) : channel_(channel) {
        {
            MutexLock turn(channel_.turn_mutex_);
            // Counted before the wake: a poll that returns and is called again then sees the
            // waiting sender and holds back.
            ++channel_.waiting_senders_;
            if (channel_.waker_ != nullptr) {
                // Waking under `turn_mutex_` keeps the connection alive for the call, since attach
                // and detach must take that mutex to change `waker_` before they destroy the old
                // one.
                channel_.waker_->wake();
            }
        }
        channel_.send_lock_.lock();
        {
            MutexLock turn(channel_.turn_mutex_);
            --channel_.waiting_senders_;
        }
        // Poll may now stop waiting on the count, but it still blocks on `send_lock_` until this
        // turn ends.
        channel_.senders_gone_.notify_all();
    }
    ~SenderTurn() RELEASE() { channel_.send_lock_.unlock(); }
    SenderTurn(const SenderTurn&) = delete;
    SenderTurn& operator=(const SenderTurn&) = delete;

  private:
    PushChannel& channel_;
};

void PushChannel::attach(std::unique_ptr<WebSocketClient> connection) {
    std::unique_ptr<WebSocketClient> old;
    {
        const SenderTurn lock(*this);
        old = std::move(connection_);
        connection_ = std::move(connection);
        MutexLock turn(turn_mutex_);
        waker_ = connection_.get();
    }
    // Closed after both locks are released, so a slow close holds up no sender. No poll can be
    // using it, because it was taken out under `send_lock_`.
    if (old) {
        old->close();
    }
}

void PushChannel::detach() {
    std::unique_ptr<WebSocketClient> old;
    {
        const SenderTurn lock(*this);
        old = std::move(connection_);
        MutexLock turn(turn_mutex_);
        waker_ = nullptr;
    }
    if (old) {
        old->close();
    }
}

bool PushChannel::is_open() {
    // Even this query takes a sender's turn, so it interrupts a running poll.
    const SenderTurn lock(*this);
    return connection_ && connection_->is_open();
}

bool PushChannel::send_text(const std::string& text) {
    const SenderTurn lock(*this);
    if (!connection_ || !connection_->is_open()) {
        return false;
    }
    try {
        connection_->send_text(text);
        return true;
    } catch (const std::exception&) {
        // The connection stays attached after a failed send; the caller learns of it from the
        // result.
        return false;
    }
}

ReceiveResult PushChannel::poll(std::chrono::milliseconds window) {
    {
        // A sender that came in while the last poll ran goes first.
        UniqueMutexLock turn(turn_mutex_);
        senders_gone_.wait(turn.native(),
                           [this]() REQUIRES(turn_mutex_) { return waiting_senders_ == 0; });
    }
    // Held for the whole receive. `turn_mutex_` was released above, so a sender or wake() can
    // still reach the waker meanwhile.
    MutexLock lock(send_lock_);
    if (!connection_) {
        return {ReceiveStatus::Closed, {}, "no connection"};
    }
    return connection_->receive(window);
}

void PushChannel::wake() {
    MutexLock turn(turn_mutex_);
    if (waker_ != nullptr) {
        waker_->wake();
    }
}

namespace {

std::optional<std::int64_t> as_server_id(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bound lies below the int64 maximum of about 9.22e18, because converting a larger
        // value is undefined. Fractions are cut off: 12.7 becomes 12.
        if (std::isfinite(number) && std::fabs(number) < 9e18) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        try {
            std::size_t used = 0;
            const long long number = std::stoll(text, &used);
            // stoll stops at the first non-digit, so "12ab" uses 2 of 4 characters and is refused.
            // Text without a number, or one out of range, throws and also ends as none.
            if (used == text.size()) {
                return number;
            }
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

const Json* member(const Json& object, const char* key) {
    if (object.is_object()) {
        auto it = object.find(key);
        // A null value counts as missing, so the search moves on to the next place.
        if (it != object.end() && !it->is_null()) {
            return &*it;
        }
    }
    return nullptr;
}

// The first place an event names its server in, by the rules of its type; null when it
// names none.
const Json* server_id_source(const std::string& type, const Json& frame) {
    // Static, so the reference to it outlives the branch that picks it. The pointers collected
    // below lead into `frame`.
    static const Json EMPTY = Json::object();
    const Json* data_ptr = member(frame, "data");
    const Json& data = data_ptr ? *data_ptr : EMPTY;
    std::vector<const Json*> sources;
    if (type == "chat_message") {
        sources = {member(data, "server_id")};
    } else {
        // Order is priority: the frame's own id comes before those inside `data`.
        sources.push_back(member(frame, "id"));
        if (type == "lobby_update") {
            const Json* server = member(data, "server");
            sources.push_back(server ? member(*server, "id") : nullptr);
        }
        sources.push_back(member(data, "server_id"));
        if (type == "match_start") {
            sources.push_back(member(data, "id"));
        }
    }
    for (const Json* source : sources) {
        if (source) {
            return source;  // the first one given decides, even when not a number
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::int64_t> push_event_server_id(const std::string& type, const Json& frame) {
    const Json* source = server_id_source(type, frame);
    return source ? as_server_id(*source) : std::nullopt;
}

bool push_event_applies(const std::string& type, const Json& frame,
                        std::optional<std::int64_t> joined_server_id) {
    const Json* source = server_id_source(type, frame);
    if (type == "chat_message") {
        // Lines without a server, or while in no lobby, are shown too; a server id that is
        // not a number cannot be compared, so that line is dropped.
        if (source == nullptr) {
            return true;
        }
        const auto server = as_server_id(*source);
        return server.has_value() && (!joined_server_id || *server == *joined_server_id);
    }
    const auto server = source ? as_server_id(*source) : std::nullopt;
    // Outside chat, both ids must be known and equal: with server 7 joined, an id of "7" applies,
    // while 8 or a missing id does not.
    return joined_server_id && server && *server == *joined_server_id;
}

}  // namespace kelvaro
