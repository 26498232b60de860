/*
 * Builds the complete response text in one string, with the length taken from the body's byte
 * count so that a client on a kept-alive connection knows where the response ends.
 */
#include "server/transport/http_wire.h"

#include <ostream>  // the status header needs it and does not include it

#include <boost/beast/http/status.hpp>

namespace kelvaro::server {

std::string format_http_response(int status, std::string_view json_body, bool keep_alive,
                                 std::string_view extra_headers) {
    const auto reason =
        boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    std::string text;
    text.reserve(160 + json_body.size() + extra_headers.size());
    text += "HTTP/1.1 ";
    text += std::to_string(status);
    text += ' ';
    text.append(reason.data(), reason.size());
    text += "\r\nServer: kelvaro-server\r\nContent-Type: application/json\r\nContent-Length: ";
    text += std::to_string(json_body.size());
    text += keep_alive ? "\r\nConnection: keep-alive\r\n" : "\r\nConnection: close\r\n";
    // Goes in before the blank line that ends the headers; an extra header without its own line
    // ending would run into it.
    text.append(extra_headers);
    text += "\r\n";
    text.append(json_body);
    return text;
}

}  // namespace kelvaro::server
