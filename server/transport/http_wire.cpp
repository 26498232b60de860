/*
 * Builds a complete HTTP/1.1 response as one string: status line, fixed headers, the caller's
 * extra headers, a blank line, then the body.
 */
#include "server/transport/http_wire.h"

#include <ostream>  // the status header needs it and does not include it

#include <boost/beast/http/status.hpp>

namespace kelvaro::server {

std::string format_http_response(int status, std::string_view body, bool keep_alive,
                                 std::string_view extra_headers, std::string_view content_type) {
    const auto reason =
        boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    std::string text;
    text.reserve(160 + body.size() + extra_headers.size());
    text += "HTTP/1.1 ";
    text += std::to_string(status);
    text += ' ';
    text.append(reason.data(), reason.size());
    text += "\r\nServer: kelvaro-server\r\nContent-Type: ";
    text.append(content_type);
    text += "\r\nContent-Length: ";
    // Counts bytes, not characters: a body of "é" in UTF-8 gives 2.
    text += std::to_string(body.size());
    text += keep_alive ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n";
    // Must stay ahead of the blank line, which ends the headers; anything after it is read as
    // body.
    text.append(extra_headers);
    text += "\r\n";
    text.append(body);
    return text;
}

}  // namespace kelvaro::server
