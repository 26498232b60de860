#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json_store.h"
#include "support/raw_peer.h"

namespace kelvaro::test {

// Requests in the game client's envelope ({"id", "type", "payload"}) over a RawPeer.

std::string request_text(const std::string& id, const std::string& type, const Json& payload);
bool send_request(RawPeer& peer, const std::string& id, const std::string& type,
                  const Json& payload);
// The next text frame as JSON (a discarded value when it is not JSON); nothing on a close,
// the end of the connection, or once `limit` passes.
std::optional<Json> read_json(RawPeer& peer,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));

// One request on a connection of its own from `source_address` to 127.0.0.1:port, as the game
// client makes them; the reply, or nothing when none came within `limit`.
std::optional<Json> exchange_from(const std::string& source_address, std::uint16_t port,
                                  const std::string& type, const Json& payload,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10));
// The same, with an empty object for a missing reply or one that is not an object.
Json call_from(const std::string& source_address, std::uint16_t port, const std::string& type,
               const Json& payload);

}  // namespace kelvaro::test
