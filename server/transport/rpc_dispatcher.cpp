/*
 * Turns a request frame into a reply in two stages. prepare() parses and checks the frame and
 * finds its handler, or stores an early reply that refuses it; finish() or dispatch() then runs
 * the handler and frames the result with the request's id. A plain handler returns its reply,
 * while a deferred one gets an RpcResponder that it may call later. A prepared request points into
 * the handler table, so the dispatcher must outlive it and its entry must stay in place.
 */
#include "server/transport/rpc_dispatcher.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <utility>

#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

// Reads the top-level "type" and "id" of a frame without building the document, so an
// oversized frame can be refused (with its id echoed) before it costs any memory.
class EnvelopePeek {
  public:
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The first text value found under "type" wins; later ones are ignored.
    std::optional<std::string> type;
    // Null doubles as "not found yet", so an explicit "id": null leaves the search open.
    Json id;

    bool null() { return value_seen(); }
    bool boolean(bool) { return value_seen(); }
    bool number_integer(Json::number_integer_t n) { return take_id(Json(n)); }
    bool number_unsigned(Json::number_unsigned_t n) { return take_id(Json(n)); }
    bool number_float(Json::number_float_t n, const string_t&) { return take_id(Json(n)); }
    bool binary(binary_t&) { return value_seen(); }
    bool string(string_t& text) {
        // Depth 1 is directly inside the outer object, so a "type" within the payload is not
        // mistaken for the request's own.
        if (depth_ == 1 && key_ == Key::Type && !type) {
            type = text;
        } else if (depth_ == 1 && key_ == Key::Id && id.is_null()) {
            id = text;
        }
        return value_seen();
    }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        if (depth_ == 1) {
            key_ = name == "type" ? Key::Type : name == "id" ? Key::Id : Key::Other;
        }
        return true;
    }
    // Returning false ends the scan without an exception; what was found up to then stays usable.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    enum class Key { Other, Type, Id };

    bool take_id(Json number) {
        if (depth_ == 1 && key_ == Key::Id && id.is_null()) {
            id = std::move(number);
        }
        return value_seen();
    }
    // Stops as soon as both are known.
    bool value_seen() {
        if (depth_ == 1) {
            key_ = Key::Other;
        }
        // False tells the SAX parser to stop. For {"type":"a","id":7,"payload":...} the scan ends
        // at the 7 and the payload is never read; with the payload first, it is scanned through
        // but not stored.
        return !(type && !id.is_null());
    }
    bool open(bool object) {
        if (depth_ == 0 && !object) {
            return false;  // not an envelope; the real parse says why
        }
        if (depth_ == 1) {
            key_ = Key::Other;
        }
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        // False once the outer object closes: nothing after it can belong to the envelope.
        return depth_ > 0;
    }

    std::size_t depth_ = 0;
    Key key_ = Key::Other;
};

// Puts the request's id beside the reply's own fields. An id that is neither text nor a number is
// left out, and a reply that is not an object becomes an internal error, since its fields could
// not be merged. A reply field named "id" would overwrite the echoed one.
Json framed_reply(Json id, Json reply) {
    if (!reply.is_object()) {
        reply = error_reply("internal error");
    }
    Json framed = Json::object();
    if (id.is_string() || id.is_number()) {
        framed["id"] = std::move(id);
    }
    for (auto& [key, value] : reply.items()) {
        framed[key] = std::move(value);
    }
    return framed;
}

std::string dump_reply(const Json& framed) {
    try {
        // With `replace`, invalid UTF-8 in a reply turns into replacement characters; the default
        // mode would throw and lose the whole reply.
        return framed.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& error) {
        server_log_error(std::string("reply could not be built: ") + error.what());
        return R"({"status":"error","msg":"internal error"})";
    }
}

Json too_large_reply(const std::string& type, std::size_t max_bytes) {
    return error_reply("request too large (" + type + " takes at most " +
                       std::to_string(max_bytes) + " bytes)");
}

}  // namespace

// Shared by all copies of one responder, so `answered` holds for the request and not for a single
// copy.
struct RpcResponder::State {
    Json id;
    RpcReplySink sink;
    std::atomic<bool> answered{false};
};

RpcResponder::RpcResponder(Json id, RpcReplySink sink) : state_(std::make_shared<State>()) {
    state_->id = std::move(id);
    state_->sink = std::move(sink);
}

void RpcResponder::operator()(Json reply) const {
    // The exchange is atomic: if two threads answer at once, just one sees false and reaches the
    // sink. Later answers are dropped silently.
    if (state_->answered.exchange(true)) {
        return;
    }
    state_->sink(dump_reply(framed_reply(state_->id, std::move(reply))));
}

void RpcDispatcher::add_entry(const std::string& type, Entry entry) {
    // emplace leaves an existing entry alone, so a second registration for a type throws instead
    // of replacing the first handler.
    if (!handlers_.emplace(type, std::move(entry)).second) {
        throw std::logic_error("two handlers for message type " + type);
    }
}

void RpcDispatcher::add(const std::string& type, RpcHandler handler, RpcLane lane) {
    Entry entry;
    entry.handler = std::move(handler);
    entry.lane = lane;
    add_entry(type, std::move(entry));
}

void RpcDispatcher::add_deferred(const std::string& type, RpcDeferredHandler handler) {
    Entry entry;
    entry.deferred = std::move(handler);
    add_entry(type, std::move(entry));
}

bool RpcDispatcher::has(const std::string& type) const {
    return handlers_.count(type) != 0;
}

void RpcDispatcher::limit_frame_bytes(const std::string& type, std::size_t max_bytes) {
    const auto entry = handlers_.find(type);
    if (entry == handlers_.end()) {
        throw std::logic_error("no handler for message type " + type);
    }
    entry->second.max_frame_bytes = max_bytes;
    // Lets prepare() skip the look-ahead for frames that exceed no type's limit. With limits of
    // 4096 and 65536, a 5000-byte frame is looked into, but refused only if its type is the one
    // limited to 4096.
    smallest_frame_limit_ = std::min(smallest_frame_limit_, max_bytes);
}

// Returns the entry whose limit the frame breaks, or null. A limit of 0 means none, a frame of
// exactly the limit passes, and an unknown type gives null so that prepare() can report it as
// such.
const RpcDispatcher::Entry* RpcDispatcher::too_large_for(const std::string& type,
                                                         std::size_t frame_bytes) const {
    const auto entry = handlers_.find(type);
    if (entry == handlers_.end() || entry->second.max_frame_bytes == 0 ||
        frame_bytes <= entry->second.max_frame_bytes) {
        return nullptr;
    }
    return &entry->second;
}

void RpcDispatcher::refused(Refusal reason) const {
    if (refusals_) {
        refusals_->count(reason);
    }
}

// Each refusal returns with early_reply set and no handler, which is how finish_json() knows to
// send that reply as it stands. The checks run from cheap to specific, and the id is filled in as
// early as possible so that later refusals can echo it.
PreparedRequest RpcDispatcher::prepare(std::string_view frame) const {
    PreparedRequest prepared;
    // Taken before parsing, so the measured latency includes the parse and the time spent waiting
    // for a worker.
    prepared.received = std::chrono::steady_clock::now();
    if (frame.size() > smallest_frame_limit_) {
        EnvelopePeek peek;
        // The result is ignored on purpose: without a type, or with one that allows this size, the
        // full parse below decides.
        Json::sax_parse(frame, &peek);
        if (peek.type) {
            if (const Entry* entry = too_large_for(*peek.type, frame.size())) {
                prepared.id = std::move(peek.id);
                prepared.type = *peek.type;
                prepared.early_reply = too_large_reply(prepared.type, entry->max_frame_bytes);
                prepared.latency = entry->latency.get();
                refused(Refusal::RequestTooLarge);
                return prepared;
            }
        }
    }
    // The `false` turns exceptions off; a syntax error yields a discarded value instead.
    Json request = Json::parse(frame, nullptr, false);
    if (request.is_discarded()) {
        prepared.early_reply = error_reply("malformed request: not JSON");
        refused(Refusal::RequestMalformed);
        return prepared;
    }
    if (!request.is_object()) {
        prepared.early_reply = error_reply("malformed request: not an object");
        refused(Refusal::RequestMalformed);
        return prepared;
    }
    if (const auto it = request.find("id");
        it != request.end() && (it->is_string() || it->is_number())) {
        prepared.id = *it;
    }
    // Copying or printing a hostile, deeply nested document would recurse that deep.
    if (!json_depth_within(request, MAX_REQUEST_DEPTH)) {
        prepared.early_reply = error_reply("malformed request: nested too deeply");
        refused(Refusal::RequestMalformed);
        return prepared;
    }
    const auto type = request.find("type");
    if (type == request.end() || !type->is_string()) {
        prepared.early_reply = error_reply("malformed request: type must be text");
        refused(Refusal::RequestMalformed);
        return prepared;
    }
    prepared.type = type->get<std::string>();
    const auto entry = handlers_.find(prepared.type);
    if (entry == handlers_.end()) {
        prepared.early_reply = error_reply("unknown type");
        refused(Refusal::UnknownType);
        return prepared;
    }
    // Set once the type is known, so even a request refused further down is timed under its type;
    // unknown types have no latency to record.
    prepared.latency = entry->second.latency.get();
    // The look-ahead takes the first "type"; a repeated key may name another one.
    if (too_large_for(prepared.type, frame.size())) {
        prepared.early_reply = too_large_reply(prepared.type, entry->second.max_frame_bytes);
        refused(Refusal::RequestTooLarge);
        return prepared;
    }
    const auto payload = request.find("payload");
    // A missing or null payload is accepted and leaves prepared.payload at its default.
    if (payload != request.end() && !payload->is_null()) {
        if (!payload->is_object()) {
            prepared.early_reply = error_reply("malformed request: payload must be an object");
            refused(Refusal::RequestMalformed);
            return prepared;
        }
        prepared.payload = std::move(*payload);
    }
    // Exactly one of the two pointers is set, and finish_json() and dispatch() choose their path
    // by it.
    if (entry->second.deferred) {
        prepared.deferred = &entry->second.deferred;
    } else {
        prepared.handler = &entry->second.handler;
    }
    prepared.lane = entry->second.lane;
    return prepared;
}

Json RpcDispatcher::finish_json(PreparedRequest& request, const RpcContext& context) const {
    if (request.deferred) {
        // A deferred handler answers through text, so this waits for that text and parses it back.
        // It returns here because dispatch() already does the timing and the framing.
        return Json::parse(handle_prepared(request, context));
    }
    // This is the final reply when prepare() refused the request; otherwise the handler's result
    // replaces it.
    Json reply = std::move(request.early_reply);
    if (request.handler) {
        try {
            reply = (*request.handler)(context, request.payload);
        } catch (const PayloadError& error) {
            reply = error_reply(error.what());
        } catch (const std::exception& error) {
            server_log_error("handler for " + request.type + " failed: " + error.what());
            reply = error_reply("internal error");
        }
    }
    if (request.latency) {
        request.latency->observe(std::chrono::steady_clock::now() - request.received);
    }
    return framed_reply(std::move(request.id), std::move(reply));
}

// The text form of finish_json(). An exception that escapes it becomes a fixed reply, which
// carries no id.
std::string RpcDispatcher::finish(PreparedRequest& request, const RpcContext& context) const {
    try {
        return dump_reply(finish_json(request, context));
    } catch (const std::exception& error) {
        server_log_error(std::string("reply could not be built: ") + error.what());
        return R"({"status":"error","msg":"internal error"})";
    }
}

// For a plain handler the sink runs before this returns. For a deferred one it may run later, on
// whichever thread the handler answers from.
void RpcDispatcher::dispatch(PreparedRequest& request, const RpcContext& context,
                             RpcReplySink sink) const {
    if (!request.deferred) {
        sink(finish(request, context));
        return;
    }
    if (request.latency) {
        // Times a deferred request when its reply arrives, not when the handler returns. The
        // values are captured by copy because `request` may be gone by then.
        sink = [sink = std::move(sink), latency = request.latency,
                received = request.received](std::string frame) {
            latency->observe(std::chrono::steady_clock::now() - received);
            sink(std::move(frame));
        };
    }
    // Made outside the try so that the catch clauses can answer through it too. If the handler had
    // already replied before throwing, the responder drops the second answer.
    const RpcResponder respond(std::move(request.id), std::move(sink));
    try {
        (*request.deferred)(context, request.payload, respond);
    } catch (const PayloadError& error) {
        respond(error_reply(error.what()));
    } catch (const std::exception& error) {
        server_log_error("handler for " + request.type + " failed: " + error.what());
        respond(error_reply("internal error"));
    }
}

// Blocks the calling thread until the reply comes, so a deferred handler must not depend on that
// thread to answer.
std::string RpcDispatcher::handle_prepared(PreparedRequest& request,
                                           const RpcContext& context) const {
    auto done = std::make_shared<std::promise<std::string>>();
    auto reply = done->get_future();
    dispatch(request, context, [done](std::string frame) { done->set_value(std::move(frame)); });
    // Gives up this function's own hold on the promise. Once the handler drops its last responder
    // unanswered, the promise is destroyed and get() throws future_error; with `done` still held,
    // get() would wait forever.
    done.reset();
    try {
        return reply.get();
    } catch (const std::future_error&) {
        return R"({"status":"error","msg":"no reply"})";  // the handler dropped the request
    }
}

std::vector<RequestTypeStats> RpcDispatcher::request_stats() const {
    std::vector<RequestTypeStats> stats;
    stats.reserve(handlers_.size());
    for (const auto& [type, entry] : handlers_) {
        stats.push_back({type, entry.latency->snapshot()});
    }
    // Sorted by type, so the result does not depend on the order in which the table is walked.
    std::sort(stats.begin(), stats.end(),
              [](const auto& a, const auto& b) { return a.type < b.type; });
    return stats;
}

Json RpcDispatcher::handle_json(std::string_view frame, const RpcContext& context) const {
    auto prepared = prepare(frame);
    return finish_json(prepared, context);
}

// Prepares and finishes on the calling thread, so a deferred handler makes it block as
// handle_prepared() does.
std::string RpcDispatcher::handle(std::string_view frame, const RpcContext& context) const {
    auto prepared = prepare(frame);
    return finish(prepared, context);
}

}  // namespace kelvaro::server
