#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

inline constexpr double DEFAULT_RPC_TIMEOUT = 6.0;
inline constexpr std::chrono::milliseconds RPC_RECEIVE_INTERVAL{500};
inline constexpr std::size_t MAX_REPLY_DEPTH = 64;

// One request/reply exchange on its own WebSocket connection: sends {id, type, payload} with
// a fresh UUID v4 id (a null payload is sent as {}), then waits until start + `timeout`
// seconds (connecting counts) for the frame whose `id`, or else `response.id`, equals the
// request id as text. Returns that whole frame; null on timeout or when the connection
// closes first. Other frames (empty, not JSON, not an object, nested deeper than
// MAX_REPLY_DEPTH, other ids) are skipped.
// Failure to connect throws NetError. The connection is always closed before returning.
std::optional<Json> ws_rpc_request(const std::string& ws_url, const std::string& msg_type,
                                   const Json& payload = nullptr,
                                   double timeout = DEFAULT_RPC_TIMEOUT);

// The text form of a reply's id used for matching: strings as they are, other values as JSON.
std::optional<std::string> reply_id_text(const Json& frame);

}  // namespace kelvaro
