/*
 * Reads the match host's address out of loosely shaped JSON, trying several key names in order.
 * The connection uses checked values, whereas the overlay line prints the port as it came.
 */
#include "multiplayer/peer_address.h"

#include <initializer_list>

#include "match/wire_values.h"

namespace kelvaro {

namespace {

// The first key that is present and not null wins, even when its value turns out unusable: with an
// empty "host", a filled "match_host" is not tried. The result points into `info` and is valid
// only as long as that is.
const Json* first_present(const Json& info, std::initializer_list<const char*> keys) {
    if (!info.is_object()) {
        return nullptr;
    }
    for (const char* key : keys) {
        const auto it = info.find(key);
        if (it != info.end() && !it->is_null()) {
            return &*it;
        }
    }
    return nullptr;
}

std::optional<std::string> text_of(const Json* value) {
    if (value != nullptr && value->is_string() && !value->get_ref<const std::string&>().empty()) {
        return value->get<std::string>();
    }
    return std::nullopt;
}

std::optional<int> port_of(const Json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto port = wire_int(*value);
    if (!port || *port <= 0 || *port > 65535) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

PeerHostAddress peer_host_address(const Json& info) {
    return PeerHostAddress{text_of(first_present(info, {"host", "match_host", "host_ip"})),
                           port_of(first_present(info, {"port", "match_port", "host_port"}))};
}

std::string match_host_line(const Json& info) {
    const auto host = text_of(first_present(info, {"host", "match_host"}));
    if (!host) {
        return "Host: (not provided)";
    }
    const Json* port = first_present(info, {"port", "match_port"});
    std::string port_text;
    // A numeric port 5000 is dumped as 5000; a missing one leaves nothing after the colon.
    if (port != nullptr) {
        port_text = port->is_string() ? port->get<std::string>() : port->dump();
    }
    return "Host: " + *host + ":" + port_text;
}

}  // namespace kelvaro
