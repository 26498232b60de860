#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvaro::test {

// One WebSocket request/reply exchange with a server on 127.0.0.1:`port`, from a connection
// whose own end is bound to `local_address` (any 127.0.0.0/8 address works on the loopback
// interface), for tests that need callers at different addresses: the library client always
// connects from 127.0.0.1. The reply frame's text, or null when none came within 10 seconds.
std::optional<std::string> ws_call_from(const std::string& local_address, std::uint16_t port,
                                        const std::string& request_frame);

}  // namespace kelvaro::test
