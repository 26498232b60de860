/*
 * Builds WebSocket frames as a client sends them and parses those a server sends. The two
 * directions differ in masking: client payloads are XORed with a fixed key carried in the header,
 * server payloads are read as they are.
 */
#include "support/ws_frames.h"

#include <cstring>

namespace kelvaro::test {

namespace {

constexpr char MASK[4] = {0x12, 0x34, 0x56, 0x78};
constexpr std::uint8_t MASKED = 0x80;  // the mask bit of the length byte

// Lengths below 126 fit the length byte; 126 announces two more bytes and 127 eight, high byte
// first. A length of 300 becomes FE 01 2C.
void append_masked_length(std::string& frame, std::size_t length) {
    if (length < 126) {
        frame.push_back(static_cast<char>(MASKED | length));
    } else if (length <= 0xffff) {
        frame.push_back(static_cast<char>(MASKED | 126));
        frame.push_back(static_cast<char>((length >> 8) & 0xff));
        frame.push_back(static_cast<char>(length & 0xff));
    } else {
        frame.push_back(static_cast<char>(MASKED | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(
                static_cast<char>((static_cast<std::uint64_t>(length) >> shift) & 0xff));
        }
    }
}

// Eight bytes at a time: benchmarks send frames of a megabyte many times over.
void apply_mask(char* bytes, std::size_t size) {
    std::uint64_t key = 0;
    for (int copy = 0; copy < 2; ++copy) {
        // Copying the mask twice in memory order makes the 64-bit XOR match the bytewise one on
        // either byte order.
        std::memcpy(reinterpret_cast<char*>(&key) + 4 * copy, MASK, 4);
    }
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word ^= key;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < size; ++i) {
        // The word loop stops at a multiple of 8, so `i % 4` continues the mask in step.
        bytes[i] = static_cast<char>(bytes[i] ^ MASK[i % 4]);
    }
}

std::uint8_t byte_at(const std::string& bytes, std::size_t index) {
    return static_cast<std::uint8_t>(bytes[index]);
}

}  // namespace

std::string client_frame(std::uint8_t opcode, std::string_view payload, bool final_fragment) {
    std::string frame;
    // The largest header is 14 bytes: 2 fixed, 8 of length and 4 of mask.
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>((final_fragment ? 0x80 : 0x00) | opcode));
    append_masked_length(frame, payload.size());
    frame.append(MASK, sizeof MASK);
    const std::size_t start = frame.size();
    frame.append(payload);
    apply_mask(frame.data() + start, payload.size());
    return frame;
}

std::optional<ServerFrame> take_server_frame(std::string& bytes) {
    if (bytes.size() < 2) {
        return std::nullopt;
    }
    std::uint64_t length = byte_at(bytes, 1) & 0x7f;
    std::size_t header = 2;
    if (length >= 126) {
        header = length == 126 ? 4 : 10;
        if (bytes.size() < header) {
            return std::nullopt;
        }
        length = 0;
        for (std::size_t i = 2; i < header; ++i) {
            length = (length << 8) | byte_at(bytes, i);
        }
    }
    // Subtracting is safe from underflow, as the header is known to be here, and avoids the
    // overflow that adding a huge announced length could cause.
    if (bytes.size() - header < length) {
        return std::nullopt;
    }
    ServerFrame frame;
    frame.opcode = byte_at(bytes, 0) & 0x0f;
    frame.fin = (byte_at(bytes, 0) & 0x80) != 0;
    frame.payload = bytes.substr(header, static_cast<std::size_t>(length));
    bytes.erase(0, header + static_cast<std::size_t>(length));
    return frame;
}

}  // namespace kelvaro::test
