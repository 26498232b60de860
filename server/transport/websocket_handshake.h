#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::server {

// Which browser origins may open /ws. The game client sends no Origin header; a page in a
// browser always does, so without the operator's word such pages are refused (no other site
// can drive a player's session from a browser). "*" allows every origin.
class OriginPolicy {
  public:
    OriginPolicy() = default;
    explicit OriginPolicy(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}
    // A request without an Origin header is always allowed.
    bool allows(bool has_origin, std::string_view origin) const;

  private:
    std::vector<std::string> allowed_;  // compared without regard to case
};

// What the upgrade request carried, for the checks below.
struct UpgradeHeaders {
    std::string_view key;      // Sec-WebSocket-Key
    std::string_view version;  // Sec-WebSocket-Version
    bool has_origin = false;
    std::string_view origin;
};

enum class UpgradeVerdict { Accept, BadKey, BadVersion, OriginRefused };

UpgradeVerdict check_upgrade(const UpgradeHeaders& headers, const OriginPolicy& origins);

// Sec-WebSocket-Accept for a client key: base64(SHA-1(key + the protocol's fixed GUID)).
std::string websocket_accept_key(std::string_view client_key);

// The whole 101 response.
std::string switching_protocols_response(std::string_view client_key);

// The refusal for a verdict other than Accept, closing the connection.
std::string upgrade_refusal_response(UpgradeVerdict verdict);

}  // namespace kelvaro::server
