#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/json_store.h"
#include "server/server_metrics.h"

namespace kelvaro::server {

// Requests nested deeper than this are refused before any handler sees them.
inline constexpr std::size_t MAX_REQUEST_DEPTH = 64;

// Who sent a request: the connection (for pushes and identification later) and its address.
struct RpcContext {
    std::uint64_t connection_id = 0;
    std::string peer_address;
};

// Returns the reply fields, `status` included; may throw PayloadError for bad fields.
using RpcHandler = std::function<Json(const RpcContext&, const Json& payload)>;

// Takes the finished reply frame of one request; any thread, at most once.
using RpcReplySink = std::function<void(std::string frame)>;

// The reply of a request that finishes on another thread (a password check waiting for a
// hash worker). Copies share one state: the first call sends, later ones are ignored; when
// every copy is dropped unanswered nothing is sent (the connection is gone).
class RpcResponder {
  public:
    RpcResponder(Json id, RpcReplySink sink);
    void operator()(Json reply) const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Checks the payload on the calling worker, then either answers at once or hands `respond` on
// to whatever finishes the work. May throw PayloadError before handing it on.
using RpcDeferredHandler =
    std::function<void(const RpcContext&, const Json& payload, const RpcResponder& respond)>;

// Inline handlers are answered on the connection's own I/O thread, with no hop to another
// thread: only for handlers that never block (no database, no lock held for long). Quick
// handlers share the main workers; slow ones get their own few threads, so they never hold up
// pings and other cheap requests. (Password checks are deferred handlers instead: their
// hashing waits in a fair, bounded queue of its own, see accounts/hash_queue.h.)
enum class RpcLane { Inline, Quick, Slow };

// A parsed request on its way to its handler, or the error reply it already has.
struct PreparedRequest {
    Json id;  // echoed when text or a number
    Json payload = Json::object();
    const RpcHandler* handler = nullptr;
    const RpcDeferredHandler* deferred = nullptr;
    std::string type;
    Json early_reply;  // set when the request was refused before any handler
    RpcLane lane = RpcLane::Quick;
    // When the frame was taken, and its type's latency histogram (none for an unknown type):
    // the time to the reply, the wait for a worker included.
    std::chrono::steady_clock::time_point received{};
    LatencyHistogram* latency = nullptr;
};

// One handled message type's requests and their latency, as /metrics shows them.
struct RequestTypeStats {
    std::string type;
    HistogramSnapshot latency;
};

// The message-type -> handler table behind the /ws endpoint.
class RpcDispatcher {
  public:
    void add(const std::string& type, RpcHandler handler, RpcLane lane = RpcLane::Quick);
    void add_deferred(const std::string& type, RpcDeferredHandler handler);
    bool has(const std::string& type) const;
    // Frames of `type` longer than this are refused before the document is built.
    void limit_frame_bytes(const std::string& type, std::size_t max_bytes);
    // Where requests refused before a handler are counted; none by default.
    void count_refusals_in(RefusalCounters* refusals) { refusals_ = refusals; }
    // Every registered type, in name order, with its requests so far.
    std::vector<RequestTypeStats> request_stats() const;

    // Parses and checks the envelope. Never throws.
    PreparedRequest prepare(std::string_view frame) const;
    // Runs the handler and hands the framed reply to `sink`: at once, or later from another
    // thread for a deferred handler. Never throws.
    void dispatch(PreparedRequest& request, const RpcContext& context, RpcReplySink sink) const;
    // Runs the handler and frames the reply: always an object with `status`, the request id
    // echoed; a deferred handler is waited for on the calling thread. Never throws.
    Json finish_json(PreparedRequest& request, const RpcContext& context) const;
    std::string finish(PreparedRequest& request, const RpcContext& context) const;

    // prepare + dispatch, waiting on the calling thread for the reply.
    std::string handle(std::string_view frame, const RpcContext& context) const;
    Json handle_json(std::string_view frame, const RpcContext& context) const;

  private:
    struct Entry {
        RpcHandler handler;
        RpcDeferredHandler deferred;
        RpcLane lane = RpcLane::Quick;
        std::size_t max_frame_bytes = 0;  // 0: only the transport's own bound
        // Its own allocation, so a request can point at it while the table stays put.
        std::unique_ptr<LatencyHistogram> latency = std::make_unique<LatencyHistogram>();
    };
    void add_entry(const std::string& type, Entry entry);
    std::string handle_prepared(PreparedRequest& request, const RpcContext& context) const;
    const Entry* too_large_for(const std::string& type, std::size_t frame_bytes) const;
    void refused(Refusal reason) const;

    std::unordered_map<std::string, Entry> handlers_;
    std::size_t smallest_frame_limit_ = SIZE_MAX;
    RefusalCounters* refusals_ = nullptr;
};

}  // namespace kelvaro::server
