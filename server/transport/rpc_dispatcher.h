#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/json_store.h"

namespace kelvaro::server {

// Who sent a request: the connection (for pushes and identification later) and its address.
struct RpcContext {
    std::uint64_t connection_id = 0;
    std::string peer_address;
};

// Requests nested deeper than this are refused before any handler sees them.
inline constexpr std::size_t MAX_REQUEST_DEPTH = 64;

// Returns the reply fields, `status` included; may throw PayloadError for bad fields.
using RpcHandler = std::function<Json(const RpcContext&, const Json& payload)>;

// The message-type -> handler table behind the /ws endpoint.
class RpcDispatcher {
public:
    void add(const std::string& type, RpcHandler handler);
    bool has(const std::string& type) const;

    // One frame in, one reply frame out (always an object with `status`, the request `id`
    // echoed when it was text or a number). Never throws.
    std::string handle(std::string_view frame, const RpcContext& context) const;
    Json handle_json(std::string_view frame, const RpcContext& context) const;

private:
    std::unordered_map<std::string, RpcHandler> handlers_;
};

}  // namespace kelvaro::server
