#pragma once

#include <string>
#include <string_view>

namespace kelvaro::server {

// One whole HTTP/1.1 response, a JSON body unless another content type is given.
// `extra_headers` are complete lines, each ending in "\r\n".
std::string format_http_response(int status, std::string_view body, bool keep_alive,
                                 std::string_view extra_headers = {},
                                 std::string_view content_type = "application/json");

}  // namespace kelvaro::server
