/*
 * Carries out one request over a connection of its own and picks the matching reply out of
 * whatever else arrives. The request is sent under a fresh id, then frames are read in short waits
 * until one carries that id, the peer closes or the deadline passes. Nothing is shared between
 * calls, so a late reply to one call cannot reach another.
 */
#include "backend/ws_rpc_request.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "backend/uuid.h"
#include "net/websocket_client.h"

namespace kelvaro {

namespace {

std::optional<std::string> id_as_text(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return std::nullopt;
    }
    // A number becomes its JSON text, so 7 and "7" both give "7".
    return value.dump();
}

}  // namespace

std::optional<std::string> reply_id_text(const Json& frame) {
    if (!frame.is_object()) {
        return std::nullopt;
    }
    // A null top-level `id` does not end the search: {"id": null, "response": {"id": "a"}} gives
    // "a".
    if (const auto it = frame.find("id"); it != frame.end() && !it->is_null()) {
        return id_as_text(*it);
    }
    if (const auto it = frame.find("response"); it != frame.end() && it->is_object()) {
        if (const auto inner = it->find("id"); inner != it->end()) {
            return id_as_text(*inner);
        }
    }
    return std::nullopt;
}

std::optional<Json> ws_rpc_request(const std::string& ws_url, const std::string& msg_type,
                                   const Json& payload, double timeout) {
    using SteadyClock = std::chrono::steady_clock;
    const std::string request_id = make_uuid_v4();
    Json envelope = Json::object();
    envelope["id"] = request_id;
    envelope["type"] = msg_type;
    envelope["payload"] = payload.is_null() ? Json::object() : payload;

    const auto start = SteadyClock::now();
    const auto timeout_ms =
        std::chrono::milliseconds(static_cast<long long>(std::max(0.0, timeout) * 1000.0));
    // Counted from before the connect: with a 6 s timeout, a connect that takes 2 s leaves 4 s for
    // the reply.
    const auto deadline = start + timeout_ms;

    WebSocketOptions options;
    // A peer that never answers our close frame must not stretch the call much past its
    // deadline; the socket is dropped after this either way.
    options.close_timeout = std::chrono::milliseconds(300);
    auto connection = WebSocketClient::connect(ws_url, timeout_ms, options);
    std::optional<Json> result;
    try {
        // By default dump throws on invalid UTF-8; the replace handler puts U+FFFD there, so odd
        // text in the payload does not stop the request.
        connection->send_text(envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
        while (SteadyClock::now() < deadline) {
            // The deadline is tested between receives, so a wait begun just before it can run on
            // for up to one interval.
            auto frame = connection->receive(RPC_RECEIVE_INTERVAL);
            if (frame.status == ReceiveStatus::Timeout) {
                continue;
            }
            if (frame.status == ReceiveStatus::Closed) {
                break;
            }
            if (frame.text.empty()) {
                continue;
            }
            // Callers copy replies freely, so a frame nested thousands deep counts as garbage.
            Json parsed = Json::parse(frame.text, nullptr, false);
            // With exceptions turned off, parse reports bad text as a discarded value.
            if (parsed.is_discarded() || !parsed.is_object() ||
                !json_depth_within(parsed, MAX_REPLY_DEPTH)) {
                continue;
            }
            // A frame without an id gives nullopt, which never equals the request id, so it is
            // passed over.
            if (reply_id_text(parsed) == request_id) {
                result = std::move(parsed);
                break;
            }
        }
    } catch (...) {
        connection->close();
        throw;
    }
    connection->close();
    return result;
}

}  // namespace kelvaro
