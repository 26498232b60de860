/*
 * Makes a version 4 UUID from four 32-bit random words, with the version and variant bits forced
 * before the bytes are written as hex.
 */
#include "backend/uuid.h"

#include <array>
#include <cstdint>

namespace kelvaro {

std::string make_uuid_v4(RandomEngine& random) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = random();
        for (std::size_t j = 0; j < 4; ++j) {
            // Shifting takes the lowest byte first on every platform, so equal engine states give
            // equal ids.
            bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits: 32 digits plus 4 dashes fill
        // the reserved 36.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(HEX[bytes[i] >> 4]);
        out.push_back(HEX[bytes[i] & 0x0F]);
    }
    return out;
}

std::string make_uuid_v4() {
    // Each thread seeds its engine once, on its first call, and needs no lock.
    thread_local RandomEngine engine = make_seeded_random_engine();
    return make_uuid_v4(engine);
}

}  // namespace kelvaro
