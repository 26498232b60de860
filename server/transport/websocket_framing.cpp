/*
 * Parses the header of a client frame, undoes its masking and builds the server's own frames, all
 * on plain byte buffers with no state between calls. Reading is restartable: when bytes run short
 * the caller gets NeedMore and calls again from the start of the frame with more of it. Multi-byte
 * lengths travel most significant byte first in both directions and are put together by shifts, so
 * the host's byte order plays no part.
 */
#include "server/transport/websocket_framing.h"

#include <cstring>

namespace kelvaro::server::ws {

// On NeedMore or Invalid `header` may be partly filled: fin and opcode can already be set while
// length, mask and header_bytes are not, so those three are meaningful only after Complete.
HeaderStatus read_client_header(const char* data, std::size_t size, FrameHeader& header) {
    if (size < 2) {
        return HeaderStatus::NeedMore;
    }
    const auto first = static_cast<std::uint8_t>(data[0]);
    const auto second = static_cast<std::uint8_t>(data[1]);
    if ((first & 0x70) != 0 || (second & 0x80) == 0) {
        return HeaderStatus::Invalid;
    }
    header.fin = (first & 0x80) != 0;
    const std::uint8_t opcode = first & 0x0f;
    switch (opcode) {
        case 0:
        case 1:
        case 2:
        case 8:
        case 9:
        case 10:
            header.opcode = static_cast<Opcode>(opcode);
            break;
        default:
            return HeaderStatus::Invalid;
    }
    std::uint64_t length = second & 0x7f;
    std::size_t offset = 2;
    // Tested on the raw 7-bit value, before any extended length is read: 126 and 127 already
    // exceed the control limit, so a control frame never gets to the branches below.
    if (opcode >= 8 && (!header.fin || length > MAX_CONTROL_PAYLOAD)) {
        return HeaderStatus::Invalid;
    }
    if (length == 126) {
        if (size < 4) {
            return HeaderStatus::NeedMore;
        }
        // The casts to unsigned stop bytes from 0x80 up from sign-extending into the result. Bytes
        // 0x01 0x2c give 256 + 44 = 300.
        length = (std::uint64_t{static_cast<std::uint8_t>(data[2])} << 8) |
                 static_cast<std::uint8_t>(data[3]);
        offset = 4;
    } else if (length == 127) {
        if (size < 10) {
            return HeaderStatus::NeedMore;
        }
        length = 0;
        for (std::size_t i = 2; i < 10; ++i) {
            length = (length << 8) | static_cast<std::uint8_t>(data[i]);
        }
        if (length >> 63) {
            return HeaderStatus::Invalid;
        }
        offset = 10;
    }
    // The 4 mask bytes follow the length, so a header takes 6, 8 or 14 bytes; the payload need not
    // have arrived for Complete.
    if (size < offset + 4) {
        return HeaderStatus::NeedMore;
    }
    std::memcpy(header.mask, data + offset, 4);
    header.length = length;
    header.header_bytes = offset + 4;
    return HeaderStatus::Complete;
}

void unmask(char* data, std::size_t size, const std::uint8_t mask[4], std::size_t offset) {
    // The mask is rotated to the starting offset and repeated twice; offset 3 gives mask bytes 3,
    // 0, 1, 2, 3, 0, 1, 2. As 8 is a multiple of 4, the same key fits each 8-byte chunk.
    std::uint8_t key[8];
    for (std::size_t i = 0; i < 8; ++i) {
        key[i] = mask[(offset + i) % 4];
    }
    std::uint64_t wide;
    // Copying through memcpy allows any alignment of the payload, and byte order cancels out
    // because key and data are loaded alike.
    std::memcpy(&wide, key, 8);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, data + i, 8);
        chunk ^= wide;
        std::memcpy(data + i, &chunk, 8);
    }
    // i is a multiple of 8 here, so the key carries on in step: with 11 bytes, the last three use
    // key[0] to key[2].
    for (; i < size; ++i) {
        data[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ key[i % 8]);
    }
}

std::size_t write_server_header(Opcode opcode, std::size_t length,
                                std::uint8_t out[MAX_SERVER_HEADER_BYTES]) {
    out[0] = static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(opcode));
    if (length < 126) {
        out[1] = static_cast<std::uint8_t>(length);
        return 2;
    }
    // A length of 300 is written as 126, 0x01, 0x2c; the narrowing cast keeps just the low byte.
    if (length <= 0xffff) {
        out[1] = 126;
        out[2] = static_cast<std::uint8_t>(length >> 8);
        out[3] = static_cast<std::uint8_t>(length);
        return 4;
    }
    out[1] = 127;
    const auto wide = static_cast<std::uint64_t>(length);
    for (std::size_t i = 0; i < 8; ++i) {
        out[2 + i] = static_cast<std::uint8_t>(wide >> (56 - 8 * i));
    }
    return 10;
}

std::string server_frame(Opcode opcode, std::string_view payload) {
    std::uint8_t header[MAX_SERVER_HEADER_BYTES];
    const std::size_t header_bytes = write_server_header(opcode, payload.size(), header);
    // The explicit size matters because header bytes can be zero, as in an empty frame's length,
    // and would otherwise end the string early.
    std::string frame(reinterpret_cast<const char*>(header), header_bytes);
    frame.append(payload);
    return frame;
}

std::string close_frame(std::uint16_t code) {
    // The code goes high byte first: 1000 becomes 0x03 0xe8.
    const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    return server_frame(Opcode::Close, std::string_view(payload, 2));
}

}  // namespace kelvaro::server::ws
