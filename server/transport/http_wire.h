#pragma once

#include <string>
#include <string_view>

namespace kelvaro::server {

// One whole HTTP/1.1 response with a JSON body. `extra_headers` are complete lines, each
// ending in "\r\n".
std::string format_http_response(int status, std::string_view json_body, bool keep_alive,
                                 std::string_view extra_headers = {});

}  // namespace kelvaro::server
