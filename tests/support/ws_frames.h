#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::test {

// One masked client frame (fin set unless `final_fragment` is false).
std::string client_frame(std::uint8_t opcode, std::string_view payload, bool final_fragment = true);
inline std::string client_text(std::string_view payload) {
    return client_frame(0x1, payload);
}

// One frame as a server sends it (unmasked).
struct ServerFrame {
    std::uint8_t opcode = 0;
    bool fin = true;
    std::string payload;
    bool operator==(const ServerFrame&) const = default;
};

// Takes the first whole server frame off the front of `bytes`; nothing (and `bytes` as it
// was) while it has not all arrived.
std::optional<ServerFrame> take_server_frame(std::string& bytes);

}  // namespace kelvaro::test
