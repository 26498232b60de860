#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::server::ws {

// The server side of the WebSocket framing: no extensions, so reserved bits are errors.
enum class Opcode : std::uint8_t {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10,
};

// Close codes the server sends.
inline constexpr std::uint16_t CLOSE_NORMAL = 1000;
inline constexpr std::uint16_t CLOSE_GOING_AWAY = 1001;
inline constexpr std::uint16_t CLOSE_PROTOCOL_ERROR = 1002;
inline constexpr std::uint16_t CLOSE_TOO_BIG = 1009;

inline constexpr std::size_t MAX_SERVER_HEADER_BYTES = 10;
inline constexpr std::size_t MAX_CONTROL_PAYLOAD = 125;

struct FrameHeader {
    bool fin = false;
    Opcode opcode = Opcode::Continuation;
    std::uint64_t length = 0;
    std::uint8_t mask[4] = {};
    std::size_t header_bytes = 0;
};

enum class HeaderStatus { Complete, NeedMore, Invalid };

// Reads the header of one client frame from the front of `data`. Invalid: reserved bits set,
// an unknown opcode, no mask (clients must mask), a control frame that is fragmented or
// longer than 125 bytes, a 64-bit length with its top bit set.
HeaderStatus read_client_header(const char* data, std::size_t size, FrameHeader& header);

// XORs `size` bytes with the mask, the first byte being at `offset` within the payload.
void unmask(char* data, std::size_t size, const std::uint8_t mask[4], std::size_t offset = 0);

// The header of an unmasked, final server frame; returns its size (2, 4 or 10 bytes).
std::size_t write_server_header(Opcode opcode, std::size_t length,
                                std::uint8_t out[MAX_SERVER_HEADER_BYTES]);

// A whole server frame as one string (control frames and tests; replies use the header
// beside a shared payload instead).
std::string server_frame(Opcode opcode, std::string_view payload);
std::string close_frame(std::uint16_t code);

// One message or control frame read from a client.
struct Incoming {
    Opcode opcode;             // Text or Binary for a whole message, else the control frame's
    std::string_view payload;  // unmasked; valid during the callback only
};

enum class ReadResult {
    Ok,             // everything given was taken; an unfinished frame is kept
    Paused,         // the callback asked to stop: the rest is kept for resume()
    ProtocolError,  // close with CLOSE_PROTOCOL_ERROR
    TooBig,         // a message longer than the limit: close with CLOSE_TOO_BIG
};

// Turns the bytes of one connection into messages and control frames. Complete frames are
// unmasked where they lie; only the bytes of an unfinished frame (and the fragments of an
// unfinished message) are copied and kept, and that storage is released once it empties, so
// an idle connection holds no buffer. Nothing here trusts a frame's declared length: storage
// grows with the bytes that actually arrived.
class MessageReader {
  public:
    explicit MessageReader(std::size_t max_message_bytes) : max_message_(max_message_bytes) {}

    // `on_message(const Incoming&)` returns false to pause; it may not call back into the
    // reader. `data` is modified (unmasked) in place.
    template <typename OnMessage>
    ReadResult feed(char* data, std::size_t size, OnMessage&& on_message);
    // Continues after a pause with what was kept.
    template <typename OnMessage>
    ReadResult resume(OnMessage&& on_message) {
        return feed(nullptr, 0, std::forward<OnMessage>(on_message));
    }

    // Bytes of an unfinished frame or message are held (a whole frame may be held after a
    // pause too).
    bool in_progress() const { return !pending_.empty() || in_message_; }
    // Memory held for unfinished frames and messages (what was allocated, not just used).
    std::size_t held_bytes() const { return allocated(pending_) + allocated(message_); }
    // Data messages completed, and control frames completed outside a message: a new unit
    // starting after one of these gets a deadline of its own.
    std::uint64_t units_completed() const { return units_; }

  private:
    static std::size_t allocated(const std::string& text) {
        static const std::size_t in_place = std::string().capacity();
        return text.capacity() > in_place ? text.capacity() : 0;
    }
    enum class Step { Continue, NeedMore, Pause, ProtocolError, TooBig };
    template <typename OnMessage>
    Step take_frame(char* data, std::size_t size, std::size_t& used, OnMessage& on_message);

    std::size_t max_message_;
    std::string pending_;  // the start of a frame that has not fully arrived
    std::string message_;  // unmasked payload of the fragments so far
    Opcode message_opcode_ = Opcode::Text;
    bool in_message_ = false;
    std::uint64_t units_ = 0;
};

template <typename OnMessage>
ReadResult MessageReader::feed(char* data, std::size_t size, OnMessage&& on_message) {
    // New bytes are read in place unless older ones are waiting in front of them.
    if (!pending_.empty() && size > 0) {
        pending_.append(data, size);
        data = nullptr;
        size = 0;
    }
    const bool from_pending = data == nullptr;
    char* cursor = from_pending ? pending_.data() : data;
    std::size_t left = from_pending ? pending_.size() : size;
    ReadResult result = ReadResult::Ok;
    while (left > 0) {
        std::size_t used = 0;
        const Step step = take_frame(cursor, left, used, on_message);
        cursor += used;
        left -= used;
        if (step == Step::NeedMore) {
            break;
        }
        if (step == Step::ProtocolError || step == Step::TooBig) {
            pending_.clear();
            return step == Step::TooBig ? ReadResult::TooBig : ReadResult::ProtocolError;
        }
        if (step == Step::Pause) {
            result = ReadResult::Paused;
            break;
        }
    }
    if (from_pending) {
        pending_.erase(0, pending_.size() - left);
    } else if (left > 0) {
        pending_.assign(cursor, left);
    }
    if (pending_.empty() && pending_.capacity() > 0) {
        std::string().swap(pending_);
    }
    return result;
}

template <typename OnMessage>
MessageReader::Step MessageReader::take_frame(char* data, std::size_t size, std::size_t& used,
                                              OnMessage& on_message) {
    FrameHeader header;
    const HeaderStatus status = read_client_header(data, size, header);
    if (status == HeaderStatus::Invalid) {
        return Step::ProtocolError;
    }
    const bool control = static_cast<std::uint8_t>(header.opcode) >= 8;
    if (status == HeaderStatus::Complete && !control) {
        // Refuse an oversized message from its header, before its bytes arrive.
        const std::uint64_t so_far = in_message_ ? message_.size() : 0;
        if (header.length > max_message_ || so_far + header.length > max_message_) {
            return Step::TooBig;
        }
        const bool continuation = header.opcode == Opcode::Continuation;
        if (continuation != in_message_) {
            return Step::ProtocolError;  // a stray continuation, or a new message inside one
        }
    }
    if (status == HeaderStatus::NeedMore || size - header.header_bytes < header.length) {
        return Step::NeedMore;
    }
    char* payload = data + header.header_bytes;
    const auto length = static_cast<std::size_t>(header.length);
    unmask(payload, length, header.mask);
    used = header.header_bytes + length;
    if (control) {
        if (!in_message_) {
            ++units_;
        }
        return on_message(Incoming{header.opcode, {payload, length}}) ? Step::Continue
                                                                      : Step::Pause;
    }
    if (!in_message_ && header.fin) {
        ++units_;
        return on_message(Incoming{header.opcode, {payload, length}}) ? Step::Continue
                                                                      : Step::Pause;
    }
    if (!in_message_) {
        in_message_ = true;
        message_opcode_ = header.opcode;
    }
    message_.append(payload, length);
    if (!header.fin) {
        return Step::Continue;
    }
    in_message_ = false;
    ++units_;
    std::string whole;
    whole.swap(message_);
    return on_message(Incoming{message_opcode_, whole}) ? Step::Continue : Step::Pause;
}

}  // namespace kelvaro::server::ws
