#pragma once

#include <optional>
#include <string>

#include "platform/json_store.h"

namespace kelvaro {

struct PeerHostAddress {
    std::optional<std::string> host;
    std::optional<int> port;
};

// Where a "match_start" says the host listens: `host`, else `match_host`, else `host_ip`; the
// port from `port`, else `match_port`, else `host_port` (a number, or digits as text).
PeerHostAddress peer_host_address(const Json& info);

// The overlay's line: "Host: {host}:{port}" from `host` (else `match_host`) and `port` (else
// `match_port`), or "Host: (not provided)" without a host.
std::string match_host_line(const Json& info);

}  // namespace kelvaro
