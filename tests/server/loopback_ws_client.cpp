/*
 * Speaks just enough of the WebSocket protocol over a TCP socket to drive a server from a chosen
 * 127.x.x.x address. connect binds, connects and upgrades over HTTP; after that send_text wraps
 * text in a frame and read_json unwraps what comes back. Received bytes are appended to buffer_ by
 * fill and consumed from its front, so a frame split over several reads and several frames in one
 * read are handled alike. call_from runs the whole sequence once on a client of its own.
 */
#include "loopback_ws_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaro::test {

LoopbackWsClient::~LoopbackWsClient() {
    close();
}

void LoopbackWsClient::close() {
    // The check and the reset to -1 let close run twice, as when the destructor follows an
    // explicit close.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool LoopbackWsClient::connect(const std::string& source, std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) {
        return false;
    }
    // The port stays zero, so the system picks a free one and several clients can share a source
    // address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        (ntohl(local.sin_addr.s_addr) >> 24) != 127 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        return false;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        return false;
    }
    int one = 1;
    // Small frames go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!write_all("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")) {
        return false;
    }
    // The response head may arrive in pieces. The ten seconds apply to each wait, not to the whole
    // handshake.
    while (buffer_.find("\r\n\r\n") == std::string::npos) {
        if (!fill(std::chrono::seconds(10))) {
            return false;
        }
    }
    const bool switched = buffer_.rfind("HTTP/1.1 101", 0) == 0;
    // Frame bytes that arrived right behind the head stay in the buffer for read_json.
    buffer_.erase(0, buffer_.find("\r\n\r\n") + 4);
    return switched;
}

bool LoopbackWsClient::send_text(const std::string& text) {
    std::string frame;
    frame.push_back(static_cast<char>(0x81));
    // The length takes one of three forms: 125 fits in the second byte, 300 becomes 126 followed
    // by 0x01 0x2c, and 65536 becomes 127 followed by eight bytes, highest first. The 0x80 bit
    // announces the mask that a client's frames must carry.
    if (text.size() < 126) {
        frame.push_back(static_cast<char>(0x80 | text.size()));
    } else if (text.size() <= 0xffff) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>((text.size() >> 8) & 0xff));
        frame.push_back(static_cast<char>(text.size() & 0xff));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.push_back(static_cast<char>((text.size() >> shift) & 0xff));
        }
    }
    frame.append(4, '\0');  // a zero mask keeps the bytes as they are
    frame += text;
    return write_all(frame);
}

bool LoopbackWsClient::send_request(const std::string& id, const std::string& type,
                                    const Json& payload) {
    return send_text(Json{{"id", id}, {"type", type}, {"payload", payload}}.dump());
}

std::optional<Json> LoopbackWsClient::read_json(std::chrono::milliseconds timeout) {
    for (;;) {
        if (buffer_.size() >= 2) {
            const int opcode = static_cast<unsigned char>(buffer_[0]) & 0x0f;
            std::uint64_t length = static_cast<unsigned char>(buffer_[1]) & 0x7f;
            std::size_t header = 2;
            bool complete = true;
            if (length == 126) {
                complete = buffer_.size() >= 4;
                if (complete) {
                    length = (std::uint64_t{static_cast<unsigned char>(buffer_[2])} << 8) |
                             static_cast<unsigned char>(buffer_[3]);
                    header = 4;
                }
            } else if (length == 127) {
                complete = buffer_.size() >= 10;
                if (complete) {
                    length = 0;
                    for (std::size_t i = 2; i < 10; ++i) {
                        length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
                    }
                    header = 10;
                }
            }
            // Nothing is removed until the frame is whole, so a partial one survives a timeout and
            // the next call goes on from it. A 300-byte text needs 4 + 300 = 304 bytes here.
            if (complete && buffer_.size() >= header + length) {
                std::string body = buffer_.substr(header, static_cast<std::size_t>(length));
                buffer_.erase(0, header + static_cast<std::size_t>(length));
                if (opcode == 0x8) {
                    return std::nullopt;
                }
                if (opcode == 0x1) {
                    // With exceptions off, text that is not JSON comes back as a discarded value,
                    // not as null; call_from filters it out with is_object.
                    return Json::parse(body, nullptr, false);
                }
                continue;  // control frames
            }
        }
        // The timeout starts afresh with each wait, so it limits silence, not the total time of
        // the call.
        if (!fill(timeout)) {
            return std::nullopt;
        }
    }
}

bool LoopbackWsClient::fill(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char chunk[4096];
    const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
    // Zero means the peer closed the connection; a negative value is an error.
    if (n <= 0) {
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool LoopbackWsClient::write_all(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE that would end the test
        // process.
        const auto n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

Json call_from(const std::string& source, std::uint16_t port, const std::string& type,
               const Json& payload) {
    LoopbackWsClient client;
    if (!client.connect(source, port) || !client.send_request("1", type, payload)) {
        return Json::object();
    }
    auto reply = client.read_json();
    return reply && reply->is_object() ? *reply : Json::object();
}

}  // namespace kelvaro::test
