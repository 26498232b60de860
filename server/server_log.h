#pragma once

#include <string_view>

namespace kelvaro::server {

// The server's log: standard error, one line per record. The one process-wide logger.
void server_log_info(std::string_view message);
void server_log_warning(std::string_view message);
void server_log_error(std::string_view message);

}  // namespace kelvaro::server
