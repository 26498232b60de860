#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/json_store.h"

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

// Inline handlers are answered on the connection's own I/O thread, with no hop to another
// thread: only for handlers that never block (no database, no lock held for long). Quick
// handlers share the main workers; slow ones (password hashing) get their own few threads,
// so a burst of logins never holds up pings and other cheap requests.
enum class RpcLane { Inline, Quick, Slow };

// A parsed request on its way to its handler, or the error reply it already has.
struct PreparedRequest {
    Json id;  // echoed when text or a number
    Json payload = Json::object();
    const RpcHandler* handler = nullptr;
    std::string type;
    Json early_reply;  // set when the request was refused before any handler
    RpcLane lane = RpcLane::Quick;
};

// The message-type -> handler table behind the /ws endpoint.
class RpcDispatcher {
  public:
    void add(const std::string& type, RpcHandler handler, RpcLane lane = RpcLane::Quick);
    bool has(const std::string& type) const;

    // Parses and checks the envelope. Never throws.
    PreparedRequest prepare(std::string_view frame) const;
    // Runs the handler and frames the reply: always an object with `status`, the request id
    // echoed. Never throws.
    Json finish_json(PreparedRequest& request, const RpcContext& context) const;
    std::string finish(PreparedRequest& request, const RpcContext& context) const;

    // prepare + finish on the calling thread.
    std::string handle(std::string_view frame, const RpcContext& context) const;
    Json handle_json(std::string_view frame, const RpcContext& context) const;

  private:
    struct Entry {
        RpcHandler handler;
        RpcLane lane;
    };
    std::unordered_map<std::string, Entry> handlers_;
};

}  // namespace kelvaro::server
