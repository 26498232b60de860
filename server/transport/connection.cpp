/*
 * Drives one client connection from accept to close: an optional TLS handshake, HTTP requests, and
 * after an upgrade to /ws, WebSocket messages. Its state changes on the home I/O thread; workers
 * run the requests and post their replies back there. The phase decides what incoming bytes mean
 * and whether to read at all, and handlers check it first because the connection may have closed
 * while they waited. At most one job per connection is out at a time, with later ones queued
 * behind it. A connection ends through a drain, which lets the last bytes reach the peer, or
 * through an immediate close; both end in one release of what it holds.
 */
#include "server/transport/connection.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server/transport/connection_state.h"
#include "server/transport/http_wire.h"

namespace kelvaro::server::transport_detail {

namespace {

// Frames up to this size are parsed on the connection's thread, so a cheap request is
// answered without a hop; bigger ones are parsed by a worker.
constexpr std::size_t INLINE_PARSE_MAX_BYTES = 16 * 1024;
// After the last frame or response, how long the peer has to close its side.
constexpr std::int64_t CLOSE_GRACE_MS = 2000;

}  // namespace

// A steady clock keeps deadlines right when the wall clock is changed. The values are good for
// differences and not for dates.
std::int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The links live in the connection itself, so linking and unlinking take constant time and
// allocate nothing. A connection may be in one list at a time.
void ConnectionList::link(Connection& connection) {
    connection.prev = nullptr;
    connection.next = head;
    if (head) {
        head->prev = &connection;
    }
    head = &connection;
    ++size;
}

// The connection must be in this list, since one without a prev is taken for the head. Its links
// are cleared here, so a loop that may close connections has to take `next` before it does.
void ConnectionList::unlink(Connection& connection) {
    if (connection.prev) {
        connection.prev->next = connection.next;
    } else {
        head = connection.next;
    }
    if (connection.next) {
        connection.next->prev = connection.prev;
    }
    connection.prev = connection.next = nullptr;
    --size;
}

Connection::Connection(tcp::socket socket, IoThread& home, Shared& shared, std::string address_key,
                       std::string peer_address)
    : socket_(std::move(socket)),
      home_(home),
      shared_(shared),
      address_key_(std::move(address_key)) {
    context_.peer_address = std::move(peer_address);
}

// Covers a connection that is dropped without having failed; after fail() this does nothing.
Connection::~Connection() {
    release();
}

// Needs the object to be owned by a shared_ptr already, because the handlers hold
// shared_from_this() to keep it alive while they wait. That is why this work is not in the
// constructor.
void Connection::start() {
    home_.connections.link(*this);
    linked_ = true;
    last_received_ms_ = steady_now_ms();
    error_code ignored;
    socket_.non_blocking(true, ignored);
    if (shared_.tls) {
        tls_ = std::make_unique<TlsState>(socket_, *shared_.tls);
        phase_ = Phase::TlsHandshake;
        deadline_ms_ = last_received_ms_ + ms(shared_.limits.tls_handshake_deadline);
        tls_->stream.async_handshake(asio::ssl::stream_base::server,
                                     [self = shared_from_this()](const error_code& ec) {
                                         // The socket may have been closed by a deadline during
                                         // the handshake; fail() has then done the cleanup
                                         // already.
                                         if (self->phase_ == Phase::Closed) {
                                             return;
                                         }
                                         if (ec) {
                                             self->fail();
                                             return;
                                         }
                                         self->begin_http();
                                     });
        return;
    }
    begin_http();
}

// ---- reading

bool Connection::wants_read() const {
    // One read at a time: a second one could run beside the first on the same stream. While an
    // HTTP request is being answered nothing new is read, so a client that keeps sending is held
    // back by its own socket. Draining still reads, in order to throw the bytes away.
    if (reading_) {
        return false;
    }
    switch (phase_) {
        case Phase::HttpRequest:
        case Phase::Draining:
            return true;
        case Phase::WebSocket:
            return !paused_;
        default:
            return false;
    }
}

void Connection::arm_read() {
    if (!wants_read()) {
        return;
    }
    reading_ = true;
    if (tls_) {
        // TLS has to read into a buffer that outlives the call, so each TLS connection owns one
        // instead of borrowing the thread's scratch space.
        tls_->stream.async_read_some(
            asio::buffer(tls_->in.get(), TLS_READ_BYTES),
            [self = shared_from_this()](const error_code& ec, std::size_t size) {
                self->reading_ = false;
                if (self->phase_ == Phase::Closed) {
                    return;
                }
                if (ec) {
                    self->fail();
                    return;
                }
                self->on_bytes(self->tls_->in.get(), size);
                self->after_io();
            });
        return;
    }
    // Wait for readability without a buffer: an idle connection holds none.
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const error_code& ec) {
        // Cleared before on_readable(), which may arm the next read and would otherwise be turned
        // away by wants_read().
        self->reading_ = false;
        self->on_readable(ec);
    });
}

void Connection::on_readable(const error_code& wait_error) {
    if (phase_ == Phase::Closed) {
        return;
    }
    if (wait_error) {
        fail();
        return;
    }
    error_code ec;
    // The scratch buffer belongs to the I/O thread and not to this connection, so on_bytes() must
    // be done with the bytes before this handler returns.
    char* scratch = home_.scratch.get();
    const std::size_t size = socket_.read_some(asio::buffer(scratch, SCRATCH_BYTES), ec);
    // Readiness is only a hint. The socket is non-blocking, so a wake-up without data comes back
    // here and waits again instead of stalling the thread.
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
        arm_read();
        return;
    }
    if (ec) {
        fail();  // the peer's end of stream included: nothing is left to answer then
        return;
    }
    on_bytes(scratch, size);
    after_io();
}

void Connection::on_bytes(char* data, std::size_t size) {
    // Bytes of whatever kind prove the peer alive, not just a pong. Clearing the ping flag lets
    // the next quiet spell send a ping of its own.
    last_received_ms_ = steady_now_ms();
    ping_sent_ = false;
    switch (phase_) {
        case Phase::HttpRequest:
        case Phase::HttpBusy:
            if (!http_) {
                return;  // refused: the answer is on its way out
            }
            // Bytes are appended even though a request may be half parsed: the parser keeps its
            // state and the buffer holds what it has not consumed yet.
            http_->buffer.append(data, size);
            if (http_->buffer.size() >
                shared_.limits.max_http_header_bytes + shared_.limits.max_http_body_bytes + 4096) {
                shared_.refusals->count(Refusal::HttpTooLarge);
                refuse_http(format_http_response(
                    413, R"({"status":"error","msg":"request too large"})", false));
                return;
            }
            if (phase_ == Phase::HttpRequest) {
                parse_http();
            }
            return;
        case Phase::WebSocket:
            feed_frames(data, size);
            return;
        default:
            return;  // draining: whatever still comes is dropped
    }
}

// After reading or after a reply: write what was queued, then wait for more.
void Connection::after_io() {
    if (phase_ == Phase::Closed) {
        return;
    }
    flush();
    arm_read();
}

// ---- HTTP

void Connection::begin_http() {
    phase_ = Phase::HttpRequest;
    // The deadline is set once per request and incoming bytes do not move it, so a request sent a
    // byte at a time still has to be complete in time. On a kept-alive connection it also covers
    // the wait for the next request.
    deadline_ms_ = steady_now_ms() + ms(shared_.limits.request_deadline);
    if (!http_) {
        http_ = std::make_unique<HttpState>();
    }
    if (!http_->buffer.empty()) {
        parse_http();  // a request that came right behind the previous one
    }
    after_io();
}

void Connection::parse_http() {
    auto& state = *http_;
    // Each round feeds the buffer to the parser and drops what it consumed. The loop ends when the
    // buffer is empty, when the parser can do no more with what is there, or when a request moves
    // the phase on; bytes behind that request stay in the buffer.
    while (phase_ == Phase::HttpRequest && !state.buffer.empty()) {
        if (!state.parser) {
            state.parser.emplace();
            state.parser->header_limit(
                static_cast<std::uint32_t>(shared_.limits.max_http_header_bytes));
            state.parser->body_limit(shared_.limits.max_http_body_bytes);
            // Eager parsing lets one put() go on from the header into the body instead of stopping
            // between them.
            state.parser->eager(true);
        }
        beast::error_code ec;
        const std::size_t used = state.parser->put(asio::buffer(state.buffer), ec);
        state.buffer.erase(0, used);
        if (ec == http::error::need_more) {
            // Nothing consumed means the parser needs bytes that have not arrived. If it did
            // consume some, the rest of the buffer is tried again.
            if (used == 0) {
                return;
            }
            continue;
        }
        if (ec) {
            const bool too_large = ec == http::error::header_limit || ec == http::error::body_limit;
            shared_.refusals->count(too_large ? Refusal::HttpTooLarge : Refusal::HttpMalformed);
            refuse_http(too_large
                            ? format_http_response(
                                  413, R"({"status":"error","msg":"request too large"})", false)
                            : format_http_response(400, R"({"status":"error","msg":"bad request"})",
                                                   false));
            return;
        }
        if (!state.parser->is_done()) {
            continue;
        }
        auto request = state.parser->release();
        state.parser.reset();
        // The request is complete, so the time the server takes to answer is not held against the
        // client.
        deadline_ms_ = 0;
        if (beast::websocket::is_upgrade(request)) {
            if (request.target() != "/ws") {
                shared_.refusals->count(Refusal::UpgradeRefused);
                refuse_http(
                    format_http_response(404, R"({"status":"error","msg":"not found"})", false));
                return;
            }
            const auto key = request[http::field::sec_websocket_key];
            const auto origin = request.find(http::field::origin);
            const UpgradeHeaders headers{
                {key.data(), key.size()},
                {request[http::field::sec_websocket_version].data(),
                 request[http::field::sec_websocket_version].size()},
                origin != request.end(),
                origin != request.end()
                    ? std::string_view(origin->value().data(), origin->value().size())
                    : std::string_view()};
            const UpgradeVerdict verdict = check_upgrade(headers, shared_.origins);
            if (verdict != UpgradeVerdict::Accept) {
                shared_.refusals->count(Refusal::UpgradeRefused);
                refuse_http(upgrade_refusal_response(verdict));
                return;
            }
            // Frames may arrive in the same read as the upgrade request. They are moved out first
            // because begin_websocket() destroys the HTTP state that holds them.
            std::string leftover = std::move(state.buffer);
            begin_websocket(switching_protocols_response({key.data(), key.size()}),
                            std::move(leftover));
            return;
        }
        Job job;
        job.kind = Job::Kind::Http;
        job.http.method = std::string(request.method_string());
        split_target(std::string(request.target()), job.http.path, job.http.query);
        job.http.body = std::move(request.body());
        job.http.peer_address = context_.peer_address;
        job.http.authorization = std::string(request[http::field::authorization]);
        job.keep_alive = request.keep_alive();
        // Ends the loop after one request. A pipelined request waits in the buffer until
        // on_job_done() calls begin_http(), which keeps the responses in order.
        phase_ = Phase::HttpBusy;
        enqueue_job(std::move(job));
        return;
    }
}

void Connection::refuse_http(std::string response) {
    phase_ = Phase::HttpBusy;  // nothing more is parsed
    deadline_ms_ = 0;
    // Destroys the buffer and parser that parse_http() works on, so it has to return right after
    // calling this. A null `http_` also tells on_bytes() to ignore further input.
    http_.reset();
    queue_raw(std::move(response));
    close_after_flush_ = true;
    flush();
}

void Connection::begin_websocket(std::string response, std::string leftover) {
    http_.reset();
    phase_ = Phase::WebSocket;
    deadline_ms_ = 0;
    // The upgrade response is queued before the leftover frames are fed, so no frame can go out
    // ahead of it.
    queue_raw(std::move(response));
    reader_ = std::make_unique<ws::MessageReader>(shared_.limits.max_frame_bytes);
    // The registry gets a weak pointer, so being registered does not keep the connection alive.
    context_.connection_id = shared_.registry.add(weak_from_this());
    registered_ = true;
    if (!leftover.empty()) {
        feed_frames(leftover.data(), leftover.size());
    }
}

// ---- WebSocket

void Connection::feed_frames(char* data, std::size_t size) {
    // The callback's false stops the reader early, either for a close or because too many requests
    // are in flight. What that means for the connection is settled in after_feed(), once feed()
    // has returned.
    const auto result = reader_->feed(
        data, size, [this](const ws::Incoming& message) { return on_message(message); });
    after_feed(result);
}

void Connection::after_feed(ws::ReadResult result) {
    if (phase_ != Phase::WebSocket) {
        // Closing: the reader is let go here, never from inside its own feed().
        reader_.reset();
        count_unfinished();
        return;
    }
    if (result == ws::ReadResult::ProtocolError || result == ws::ReadResult::TooBig) {
        close_websocket(result == ws::ReadResult::TooBig ? ws::CLOSE_TOO_BIG
                                                         : ws::CLOSE_PROTOCOL_ERROR);
        return;
    }
    paused_ = result == ws::ReadResult::Paused;
    count_unfinished();
    if (phase_ != Phase::WebSocket) {
        return;
    }
    // A message (or control frame) must arrive whole within the deadline from its first byte;
    // while reading is paused the wait is the server's, so no deadline runs.
    if (!paused_ && reader_->in_progress()) {
        // The deadline restarts only when another unit has been completed since it was set. More
        // bytes of the same unfinished message do not extend it.
        if (deadline_ms_ == 0 || reader_->units_completed() != units_at_deadline_) {
            deadline_ms_ = steady_now_ms() + ms(shared_.limits.frame_deadline);
            units_at_deadline_ = reader_->units_completed();
        }
    } else {
        deadline_ms_ = 0;
    }
}

void Connection::count_unfinished() {
    const std::size_t held = reader_ ? reader_->held_bytes() : 0;
    if (held >= unfinished_counted_) {
        // Only the change since the last count goes into the shared total. With 100 bytes counted
        // and 300 now held, 200 are added; fetch_add returns the old total, so the 200 are added
        // again to get the new one.
        const std::size_t total = shared_.unfinished_bytes.fetch_add(held - unfinished_counted_) +
                                  held - unfinished_counted_;
        // Must be stored before fail(), whose release() subtracts exactly this number from the
        // shared total.
        unfinished_counted_ = held;
        if (held > 0 && total > shared_.limits.max_unfinished_bytes) {
            fail();  // the server-wide budget for half-sent frames is spent
        }
    } else {
        shared_.unfinished_bytes.fetch_sub(unfinished_counted_ - held);
        unfinished_counted_ = held;
    }
}

bool Connection::on_message(const ws::Incoming& message) {
    if (phase_ != Phase::WebSocket) {
        return false;
    }
    switch (message.opcode) {
        case ws::Opcode::Ping:
            queue_raw(ws::server_frame(ws::Opcode::Pong, message.payload));
            return true;
        case ws::Opcode::Pong:
            return true;
        case ws::Opcode::Close:
            close_websocket(ws::CLOSE_NORMAL);
            return false;
        default:
            take_request(message.payload);
            // The request just taken already counts. With a limit of 4, the fourth one is accepted
            // and the reader then pauses; resume_reading() goes on once a reply brings the count
            // to 3.
            return in_flight_ < shared_.limits.max_requests_in_flight;
    }
}

void Connection::take_request(std::string_view frame) {
    if (frame.size() <= INLINE_PARSE_MAX_BYTES) {
        PreparedRequest prepared = shared_.dispatcher.prepare(frame);
        const bool refused_early = !prepared.handler && !prepared.deferred;
        // Early refusals and inline requests are answered on the spot and skip the job queue, so
        // their replies can overtake those of earlier requests still at a worker.
        if (refused_early || prepared.lane == RpcLane::Inline) {
            queue_text(shared_.dispatcher.finish(prepared, context_));
            return;
        }
        Job job;
        job.prepared = std::move(prepared);
        ++in_flight_;
        enqueue_job(std::move(job));
        return;
    }
    Job job;
    job.kind = Job::Kind::Frame;
    // The frame is just a view, and the job outlives this call on another thread, so the bytes are
    // copied.
    job.frame.assign(frame.data(), frame.size());
    ++in_flight_;
    enqueue_job(std::move(job));
}

void Connection::close_websocket(std::uint16_t code) {
    if (phase_ != Phase::WebSocket) {
        return;
    }
    queue_raw(ws::close_frame(code));
    close_after_flush_ = true;
    // The phase leaves WebSocket here, which makes a second close return at the top and keeps
    // later messages from being handled.
    start_drain();
    flush();
}

// ---- the worker lane

void Connection::enqueue_job(Job job) {
    // Queued jobs start in arrival order, each after the one before has given back the slot, so a
    // client's requests do not run side by side in the worker lanes.
    if (job_out_) {
        jobs_.push_back(std::move(job));
        return;
    }
    dispatch(std::move(job));
}

void Connection::dispatch(Job job) {
    job_out_ = true;
    const bool slow = job.kind == Job::Kind::Prepared && job.prepared.lane == RpcLane::Slow;
    // Slow requests get their own pool, so they cannot take up the workers that quick ones need.
    asio::post(slow ? shared_.slow_workers : shared_.workers,
               [self = shared_from_this(), job = std::move(job)]() mutable { self->run_job(job); });
}

// On a worker.
void Connection::run_job(Job& job) {
    if (job.kind == Job::Kind::Http) {
        const HttpReply reply = shared_.router.handle(job.http);
        // A reply without a content type is sent as JSON. Invalid UTF-8 in it is replaced, because
        // the default error handler would throw on the worker.
        std::string response =
            reply.content_type.empty()
                ? format_http_response(
                      reply.status, reply.body.dump(-1, ' ', false, Json::error_handler_t::replace),
                      job.keep_alive)
                : format_http_response(reply.status, reply.text, job.keep_alive, {},
                                       reply.content_type);
        asio::post(home_.ioc, [self = shared_from_this(), response = std::move(response),
                               keep_alive = job.keep_alive]() mutable {
            self->on_job_done(std::move(response), true, keep_alive);
        });
        return;
    }
    if (job.kind == Job::Kind::Frame) {
        job.prepared = shared_.dispatcher.prepare(job.frame);
        job.frame.clear();
        job.kind = Job::Kind::Prepared;
        // The lane of a big frame is known only after parsing, so a slow one moves on to the slow
        // pool from here. The connection's job slot stays taken meanwhile, and the order of
        // requests holds.
        if (job.prepared.handler && job.prepared.lane == RpcLane::Slow) {
            asio::post(shared_.slow_workers,
                       [self = shared_from_this(), job = std::move(job)]() mutable {
                           self->run_job(job);
                       });
            return;
        }
    }
    // A deferred handler (a password check) answers later from the hash queue's thread. The
    // check waits there, not at the workers, so the connection's next request may go at once;
    // the hash queue bounds how many checks one caller has waiting.
    const bool deferred = job.prepared.deferred != nullptr;
    shared_.dispatcher.dispatch(
        job.prepared, context_, [self = shared_from_this(), deferred](std::string reply) {
            asio::post(self->home_.ioc, [self, deferred, reply = std::move(reply)]() mutable {
                if (deferred) {
                    self->on_reply(std::move(reply));
                } else {
                    self->on_job_done(std::move(reply), false, false);
                }
            });
        });
    if (deferred) {
        // A deferred request gives back its two counts separately: the job slot here, its place
        // among the requests in flight in on_reply(). Neither depends on which of the two posts
        // runs first.
        asio::post(home_.ioc, [self = shared_from_this()] { self->release_job_slot(); });
    }
}

void Connection::on_job_done(std::string reply, bool http, bool keep_alive) {
    job_out_ = false;
    if (phase_ == Phase::Closed) {
        return;
    }
    if (http) {
        if (phase_ != Phase::HttpBusy) {
            return;
        }
        queue_raw(std::move(reply));
        if (!keep_alive) {
            close_after_flush_ = true;
            flush();
            return;
        }
        begin_http();
        return;
    }
    // Lowered before the phase check, so the count stays right even when the reply is dropped
    // because the connection is closing.
    --in_flight_;
    if (phase_ != Phase::WebSocket) {
        return;
    }
    queue_text(std::move(reply));
    // Has to come before reading resumes. The job slot is free at this point, so a newly read
    // request would be dispatched at once, ahead of those already queued.
    next_job();
    resume_reading();
    after_io();
}

void Connection::on_reply(std::string reply) {
    if (phase_ == Phase::Closed) {
        return;
    }
    --in_flight_;
    if (phase_ != Phase::WebSocket) {
        return;
    }
    queue_text(std::move(reply));
    // No next job is started here: release_job_slot() sees to that for deferred requests, and
    // another job may be out by now.
    resume_reading();
    after_io();
}

void Connection::release_job_slot() {
    job_out_ = false;
    if (phase_ != Phase::WebSocket) {
        return;
    }
    next_job();
    after_io();
}

void Connection::next_job() {
    if (!job_out_ && !jobs_.empty()) {
        Job next = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        dispatch(std::move(next));
    }
}

void Connection::resume_reading() {
    if (paused_ && in_flight_ < shared_.limits.max_requests_in_flight) {
        paused_ = false;
        // Messages the reader already holds are delivered at once and may reach the limit again,
        // in which case after_feed() sets the pause anew.
        after_feed(
            reader_->resume([this](const ws::Incoming& message) { return on_message(message); }));
    }
}

// ---- the end

// No more requests: once the queue is written, our side is shut and the peer gets a short
// grace to close its own (closing with its bytes unread would reset the connection and could
// lose the last response).
void Connection::start_drain() {
    phase_ = Phase::Draining;
    deadline_ms_ = steady_now_ms() + CLOSE_GRACE_MS;
    // Requests that had not started are dropped unanswered. One already at a worker runs to its
    // end, but its reply is discarded because the phase is no longer WebSocket.
    jobs_.clear();
    arm_read();
}

void Connection::fail() {
    if (phase_ == Phase::Closed) {
        return;
    }
    // Set first, so handlers that run later see a closed connection and return. Calling this again
    // is harmless for the same reason. Unsent output is thrown away and no close frame is sent.
    phase_ = Phase::Closed;
    error_code ignored;
    socket_.close(ignored);  // pending waits end with operation_aborted
    jobs_.clear();
    outbox_.clear();
    outbox_head_ = 0;
    queued_bytes_ = 0;
    release();
}

// Gives back what the connection counts against: its slots, its registration, its budget.
void Connection::release() {
    if (released_) {
        return;
    }
    // Both fail() and the destructor come here, and this flag keeps the shared counts from being
    // lowered twice. The address slot and the open-connection count are given back
    // unconditionally, so they must have been taken before the connection was created.
    released_ = true;
    if (registered_) {
        shared_.registry.remove(context_.connection_id);
        registered_ = false;
    }
    if (linked_) {
        home_.connections.unlink(*this);
        linked_ = false;
    }
    if (unfinished_counted_ > 0) {
        shared_.unfinished_bytes.fetch_sub(unfinished_counted_);
        unfinished_counted_ = 0;
    }
    shared_.addresses.release(address_key_);
    shared_.open_connections.fetch_sub(1);
}

void Connection::check_deadlines(std::int64_t now_ms) {
    if (phase_ == Phase::Closed) {
        return;
    }
    // A deadline of 0 means that none is running. Reading and writing have separate ones, so a
    // peer that does not take its output is closed even while it keeps sending.
    if ((deadline_ms_ != 0 && now_ms >= deadline_ms_) ||
        (write_deadline_ms_ != 0 && now_ms >= write_deadline_ms_)) {
        fail();
        return;
    }
    if (phase_ != Phase::WebSocket) {
        return;
    }
    const std::int64_t idle = now_ms - last_received_ms_;
    // With an idle timeout of 60 s, a ping goes out after 30 s of silence and the connection is
    // closed after 60 s. The flag keeps later checks from sending further pings in between.
    if (idle >= ms(shared_.limits.idle_timeout)) {
        fail();
    } else if (idle >= ms(shared_.limits.idle_timeout) / 2 && !ping_sent_) {
        ping_sent_ = true;
        queue_raw(ws::server_frame(ws::Opcode::Ping, {}));
        flush();
    }
}

void Connection::shut_down() {
    if (phase_ == Phase::WebSocket) {
        close_websocket(ws::CLOSE_GOING_AWAY);
    } else {
        // Only an open WebSocket gets a farewell. In other phases the socket is closed at once,
        // even with a response still being worked on.
        fail();
    }
}

}  // namespace kelvaro::server::transport_detail
