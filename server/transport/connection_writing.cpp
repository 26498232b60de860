// The outbox of a Connection: replies, pushes and control frames queued in order and written
// by the connection's own thread, bounded so that a peer that does not read is dropped.
#include <array>
#include <span>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "server/transport/connection_state.h"

namespace kelvaro::server::transport_detail {

namespace {

// A soft limit, checked before a frame is added: after 200 KiB another 100 KiB frame still joins,
// making 300 KiB. Frames are not split here.
constexpr std::size_t TLS_WRITE_CHUNK_BYTES = 256 * 1024;
// An emptied send queue keeps this much room; a larger one is given back.
constexpr std::size_t OUTBOX_KEPT_CAPACITY = 4;
// A frame takes up to two buffers, header and payload, so one write can gather at least 16 frames.
constexpr std::size_t MAX_WRITE_BUFFERS = 32;

}  // namespace

// Appends only; nothing is sent until flush runs. The limits apply only when something is already
// waiting, so a single frame larger than max_queued_bytes still passes on an empty outbox, while
// the next one behind it is dropped together with the connection.
void Connection::queue(OutFrame frame) {
    if (phase_ == Phase::Closed) {
        return;
    }
    const std::size_t size = frame.size();
    // Entries before outbox_head_ are already written and only await the clear in on_drained.
    const std::size_t waiting = outbox_.size() - outbox_head_;
    if (waiting > 0 && (waiting >= shared_.limits.max_queued_frames ||
                        queued_bytes_ + size > shared_.limits.max_queued_bytes)) {
        // A peer that does not read must not hold memory or slow anyone else: drop it.
        fail();
        return;
    }
    queued_bytes_ += size;
    outbox_.push_back(std::move(frame));
}

void Connection::queue_text(std::string text) {
    OutFrame frame;
    frame.header_bytes = static_cast<std::uint8_t>(
        ws::write_server_header(ws::Opcode::Text, text.size(), frame.header));
    frame.payload = std::make_shared<const std::string>(std::move(text));
    queue(std::move(frame));
}

// For bytes that are already complete on the wire: no WebSocket header is built for them.
void Connection::queue_raw(std::string bytes) {
    OutFrame frame;
    frame.payload = std::make_shared<const std::string>(std::move(bytes));
    queue(std::move(frame));
}

// May be called from another thread, while the outbox has no lock, so the work is posted to the
// connection's own loop. The captured shared pointer keeps the connection alive until it runs.
void Connection::push_shared(std::shared_ptr<const std::string> frame) {
    asio::post(home_.ioc, [self = shared_from_this(), frame = std::move(frame)]() mutable {
        self->push_now(std::move(frame));
    });
}

void Connection::push_batch(std::span<const std::shared_ptr<PushConnection>> same_loop,
                            const std::shared_ptr<const std::string>& frame) {
    // The registry groups by loop_key(), which only connections of this loop return.
    std::vector<std::shared_ptr<Connection>> targets;
    // The span points into the caller's array, which may be gone when the posted work runs, so the
    // pointers are copied first. The cast is unchecked and relies on the grouping by key.
    targets.reserve(same_loop.size());
    for (const auto& connection : same_loop) {
        targets.push_back(std::static_pointer_cast<Connection>(connection));
    }
    asio::post(home_.ioc, [targets = std::move(targets), frame] {
        for (const auto& target : targets) {
            target->push_now(frame);
        }
    });
}

// Runs on the loop. The phase is tested here and not when posting, because the connection can
// close in between; the frame is then dropped silently.
void Connection::push_now(std::shared_ptr<const std::string> frame) {
    if (phase_ != Phase::WebSocket) {
        return;
    }
    OutFrame out;
    out.header_bytes = static_cast<std::uint8_t>(
        ws::write_server_header(ws::Opcode::Text, frame->size(), out.header));
    out.payload = std::move(frame);
    queue(std::move(out));
    flush();
}

void Connection::close() {
    asio::post(home_.ioc,
               [self = shared_from_this()] { self->close_websocket(ws::CLOSE_GOING_AWAY); });
}

// While a write or wait is pending this does nothing: its completion handler picks up whatever was
// queued meanwhile. Starting a second one would mix up the order of bytes.
void Connection::flush() {
    if (writing_ || phase_ == Phase::Closed) {
        return;
    }
    if (tls_) {
        flush_tls();
    } else {
        flush_plain();
    }
}

// Writes straight from the queued frames until the outbox is empty or the socket would block. The
// buffers point into outbox_, which is fine because write_some returns before anything can change
// the queue.
void Connection::flush_plain() {
    while (outbox_head_ < outbox_.size()) {
        std::array<asio::const_buffer, MAX_WRITE_BUFFERS> buffers;
        std::size_t count = 0;
        std::size_t skip = write_offset_;
        for (std::size_t i = outbox_head_; i < outbox_.size() && count + 2 <= buffers.size(); ++i) {
            const OutFrame& frame = outbox_[i];
            if (skip < frame.header_bytes) {
                buffers[count++] = asio::buffer(frame.header + skip, frame.header_bytes - skip);
            }
            // Only the first frame can be partly sent. With a 4-byte header and write_offset_ 10,
            // the header is left out and the payload starts at byte 6; with offset 3, one header
            // byte and the whole payload remain.
            const std::size_t payload_skip =
                skip > frame.header_bytes ? skip - frame.header_bytes : 0;
            if (payload_skip < frame.payload->size()) {
                buffers[count++] = asio::buffer(frame.payload->data() + payload_skip,
                                                frame.payload->size() - payload_skip);
            }
            skip = 0;
        }
        error_code ec;
        const std::size_t written =
            socket_.write_some(std::span<const asio::const_buffer>(buffers.data(), count), ec);
        // Not a failure: the socket's send buffer is full, so resume when it has room.
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            wait_writable();
            return;
        }
        if (ec) {
            fail();
            return;
        }
        consume_written(written);
    }
    on_drained();
}

void Connection::flush_tls() {
    if (outbox_head_ == outbox_.size()) {
        on_drained();
        return;
    }
    // TLS writes one buffer at a time anyway: gather the waiting frames into one.
    auto& out = tls_->out;
    out.clear();
    tls_frames_writing_ = 0;
    for (std::size_t i = outbox_head_; i < outbox_.size() && out.size() < TLS_WRITE_CHUNK_BYTES;
         ++i) {
        const OutFrame& frame = outbox_[i];
        out.append(reinterpret_cast<const char*>(frame.header), frame.header_bytes);
        out.append(*frame.payload);
        // Remember how many frames this write covers, since more may be queued behind them before
        // it completes.
        ++tls_frames_writing_;
    }
    writing_ = true;
    // Set only when no deadline is running, so a peer that reads a little at a time does not win a
    // fresh one with each write. on_drained clears it.
    if (write_deadline_ms_ == 0) {
        write_deadline_ms_ = steady_now_ms() + ms(shared_.limits.write_deadline);
    }
    asio::async_write(tls_->stream, asio::buffer(out),
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                          self->writing_ = false;
                          if (self->phase_ == Phase::Closed) {
                              return;
                          }
                          if (ec) {
                              self->fail();
                              return;
                          }
                          // async_write succeeds only after the entire buffer is out, so whole
                          // frames can be released and write_offset_ is not needed. The size is
                          // read before the payload is let go.
                          for (std::size_t i = 0; i < self->tls_frames_writing_; ++i) {
                              self->queued_bytes_ -= self->outbox_[self->outbox_head_].size();
                              self->outbox_[self->outbox_head_++].payload.reset();
                          }
                          self->tls_frames_writing_ = 0;
                          self->after_io();
                      });
}

// Turns a byte count into finished frames plus an offset into the next. With frames of 10 and 20
// bytes and 15 written, the first is released and write_offset_ becomes 5. A partly sent frame
// still counts in full in queued_bytes_.
void Connection::consume_written(std::size_t bytes) {
    while (bytes > 0 && outbox_head_ < outbox_.size()) {
        OutFrame& frame = outbox_[outbox_head_];
        const std::size_t left = frame.size() - write_offset_;
        if (bytes < left) {
            write_offset_ += bytes;
            return;
        }
        bytes -= left;
        queued_bytes_ -= frame.size();
        frame.payload.reset();
        ++outbox_head_;
        write_offset_ = 0;
    }
}

void Connection::wait_writable() {
    // Makes flush hold back until the socket is ready, though no write is under way.
    writing_ = true;
    if (write_deadline_ms_ == 0) {
        write_deadline_ms_ = steady_now_ms() + ms(shared_.limits.write_deadline);
    }
    socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const error_code& ec) {
        self->writing_ = false;
        if (self->phase_ == Phase::Closed) {
            return;
        }
        if (ec) {
            self->fail();
            return;
        }
        self->after_io();
    });
}

void Connection::on_drained() {
    outbox_.clear();
    outbox_head_ = 0;
    write_offset_ = 0;
    write_deadline_ms_ = 0;
    if (outbox_.capacity() > OUTBOX_KEPT_CAPACITY) {
        // clear() keeps the capacity, so swapping with an empty vector is what releases the memory
        // after a burst.
        std::vector<OutFrame>().swap(outbox_);
    }
    // A requested close waits until here so that the queued frames go out first. Only the sending
    // side is shut down; the flag is reset so this happens once.
    if (close_after_flush_) {
        close_after_flush_ = false;
        start_drain();
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
    }
}

}  // namespace kelvaro::server::transport_detail
