/*
 * Wraps JSON requests in text frames and parses the replies. The helpers build on one another,
 * from composing the text up to a complete exchange on a short-lived connection.
 */
#include "support/ws_requests.h"

namespace kelvaro::test {

std::string request_text(const std::string& id, const std::string& type, const Json& payload) {
    return Json{{"id", id}, {"type", type}, {"payload", payload}}.dump();
}

bool send_request(RawPeer& peer, const std::string& id, const std::string& type,
                  const Json& payload) {
    return peer.send_text(request_text(id, type, payload));
}

std::optional<Json> read_json(RawPeer& peer, std::chrono::milliseconds limit) {
    const auto text = peer.read_text(limit);
    if (!text) {
        return std::nullopt;
    }
    return Json::parse(*text, nullptr, false);
}

std::optional<Json> exchange_from(const std::string& source_address, std::uint16_t port,
                                  const std::string& type, const Json& payload,
                                  std::chrono::milliseconds limit) {
    RawPeer peer;
    // The id can be fixed because the connection carries this one request; it closes when `peer`
    // goes out of scope. `limit` covers the wait for the reply, not the upgrade.
    if (!peer.connect(port, source_address) || !send_request(peer, "1", type, payload)) {
        return std::nullopt;
    }
    return read_json(peer, limit);
}

Json call_from(const std::string& source_address, std::uint16_t port, const std::string& type,
               const Json& payload) {
    const auto reply = exchange_from(source_address, port, type, payload);
    // A reply that is not JSON is a discarded value, not an object, so it too becomes {}.
    return reply && reply->is_object() ? *reply : Json::object();
}

}  // namespace kelvaro::test
