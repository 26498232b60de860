#pragma once

#include <string_view>

namespace kelvaro {

class Client;

// One plain console line ("[BAN] ...", "Permission denied."), written whole so lines from the
// main thread and the admin API's threads do not interleave. Not a log record.
void console_line(Client& client, std::string_view line);

}  // namespace kelvaro
