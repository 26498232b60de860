#pragma once

// What the two halves of Connection (connection.cpp: reading, requests and the end;
// connection_writing.cpp: the outbox) share beyond its declaration.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/transport/connection.h"

namespace kelvaro::server::transport_detail {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

// Decrypted bytes are handed over in pieces of this size (idle TLS connections keep it).
inline constexpr std::size_t TLS_READ_BYTES = 4 * 1024;

inline std::int64_t ms(std::chrono::milliseconds value) {
    return static_cast<std::int64_t>(value.count());
}

// While an HTTP request is being read: the bytes not parsed yet and the parser.
struct HttpState {
    std::string buffer;
    std::optional<http::request_parser<http::string_body>> parser;
};

struct TlsState {
    TlsState(tcp::socket& socket, asio::ssl::context& context) : stream(socket, context) {}
    asio::ssl::stream<tcp::socket&> stream;
    std::unique_ptr<char[]> in = std::make_unique<char[]>(TLS_READ_BYTES);
    std::string out;
};

// Work for the worker pool; a connection has at most one out at a time, so a busy connection
// waits behind its own requests, never in front of other connections'.
struct Job {
    enum class Kind { Prepared, Frame, Http } kind = Kind::Prepared;
    PreparedRequest prepared;
    std::string frame;  // Kind::Frame: not parsed yet
    HttpRequestData http;
    bool keep_alive = false;
};

}  // namespace kelvaro::server::transport_detail
