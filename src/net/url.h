#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro {

// The parts of a ws://, wss://, http:// or https:// address that a client needs.
struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // without brackets for IPv6 literals
    std::uint16_t port = 0;
    std::string target = "/";  // path and query
    bool secure() const { return scheme == "wss" || scheme == "https"; }
};

// Null when the text is not one of the four schemes with a host, or the port is not a number
// in 1..65535.
std::optional<ParsedUrl> parse_url(std::string_view url);

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// RFC 3986 percent-encoding of one query component (unreserved characters stay as they are).
std::string percent_encode(std::string_view text);

// `path` followed by "?k=v&..." when there are parameters.
std::string with_query(const std::string& path, const QueryParams& params);

// An address or request target fit for error texts and logs: user info dropped, every query
// value replaced by "<redacted>" (the names stay), the fragment dropped. Query strings carry
// session tokens ("?token=...").
std::string redact_url(std::string_view url);

}  // namespace kelvaro
