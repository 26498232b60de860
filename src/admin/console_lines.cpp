/*
 * Joins the text and its line end first, then writes and flushes them together under the console
 * lock.
 */
#include "admin/console_lines.h"

#include <string>

#include "admin/staff_state.h"
#include "core/client.h"

namespace kelvaro {

void console_line(Client& client, std::string_view line) {
    std::string whole(line);
    whole += '\n';
    MutexLock lock(client.staff->console_mutex);
    *client.staff->console << whole << std::flush;
}

}  // namespace kelvaro
