/*
 * Decides whether an HTTP request may become a WebSocket connection and writes the answer for
 * either outcome. check_upgrade() gives a verdict from the origin, version and key; Accept leads
 * to switching_protocols_response(), which derives its proof from the client's key, and other
 * verdicts lead to upgrade_refusal_response(). The functions keep no state and open or close
 * nothing themselves: they return text for the caller to send.
 */
#include "server/transport/websocket_handshake.h"

#include <algorithm>
#include <cctype>

#include <openssl/evp.h>

#include "platform/text.h"
#include "server/transport/http_wire.h"

namespace kelvaro::server {

namespace {

// A Sec-WebSocket-Key is the base64 form of 16 bytes: 22 characters and "==".
bool valid_key(std::string_view key) {
    // The size test must come first: substr(22) throws on a shorter key.
    if (key.size() != 24 || key.substr(22) != "==") {
        return false;
    }
    return std::all_of(key.begin(), key.begin() + 22, [](char c) {
        // isalnum is undefined for negative values, which a plain char above 0x7f can be.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
    });
}

}  // namespace

bool OriginPolicy::allows(bool has_origin, std::string_view origin) const {
    if (!has_origin) {
        return true;
    }
    // With an empty list nothing matches, so a request that carries an Origin is refused. Entries
    // are compared whole, so scheme and port must match too; "*" is the sole wildcard.
    return std::any_of(allowed_.begin(), allowed_.end(), [origin](const std::string& allowed) {
        return allowed == "*" || equal_ignoring_ascii_case(allowed, origin);
    });
}

UpgradeVerdict check_upgrade(const UpgradeHeaders& headers, const OriginPolicy& origins) {
    // The first failure decides the verdict, so a refused origin gets 403 even when its version or
    // key is also bad.
    if (!origins.allows(headers.has_origin, headers.origin)) {
        return UpgradeVerdict::OriginRefused;
    }
    if (headers.version != "13") {
        return UpgradeVerdict::BadVersion;
    }
    if (!valid_key(headers.key)) {
        return UpgradeVerdict::BadKey;
    }
    return UpgradeVerdict::Accept;
}

std::string websocket_accept_key(std::string_view client_key) {
    static constexpr std::string_view GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    // The key is hashed as the text that was sent, not as the 16 bytes it encodes.
    std::string input(client_key);
    input.append(GUID);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    EVP_Digest(input.data(), input.size(), digest, &digest_size, EVP_sha1(), nullptr);
    // Base64 turns every 3 bytes, rounded up, into 4 characters, and EVP_EncodeBlock adds a
    // terminating NUL, hence the + 1. The returned size leaves the NUL out: a 20-byte SHA-1 digest
    // gives 28 characters.
    unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int encoded_size = EVP_EncodeBlock(encoded, digest, static_cast<int>(digest_size));
    return std::string(reinterpret_cast<const char*>(encoded),
                       static_cast<std::size_t>(encoded_size));
}

// The empty line at the end closes the headers; whatever follows on the connection is read as
// frames, so nothing may be appended after it.
std::string switching_protocols_response(std::string_view client_key) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           websocket_accept_key(client_key) + "\r\nServer: kelvaro-server\r\n\r\n";
}

std::string upgrade_refusal_response(UpgradeVerdict verdict) {
    switch (verdict) {
        case UpgradeVerdict::OriginRefused:
            return format_http_response(403, R"({"status":"error","msg":"origin not allowed"})",
                                        false);
        case UpgradeVerdict::BadVersion:
            // The extra header tells the client which version to retry with.
            return format_http_response(426,
                                        R"({"status":"error","msg":"WebSocket version 13 only"})",
                                        false, "Sec-WebSocket-Version: 13\r\n");
        case UpgradeVerdict::BadKey:
        // Accept is listed so that the switch covers every verdict; passing it here would yield
        // the 400 below.
        case UpgradeVerdict::Accept:
            break;
    }
    return format_http_response(400, R"({"status":"error","msg":"bad WebSocket handshake"})",
                                false);
}

}  // namespace kelvaro::server
