#pragma once

#include <atomic>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>

#include "gfx/surface.h"
#include "platform/mutex.h"

namespace kelvaro {

// The staff tools' state on the Client: the debug console, the command line's language, the
// admin API's bound port, and where the console lines go.
struct StaffState {
    // Only the toggle changes it; read by the present hook on the main thread.
    std::atomic<bool> debug_console_visible{false};
    // The pixels under the debug console, kept from before it was drawn so the frame is given
    // back unchanged once presented (the pause screen keeps the frame as its backdrop).
    gfx::SurfacePtr under_debug_console;
    // Set by the "/lang" command; read by nothing else.
    std::string language = "en";
    // The admin API's port once it listens; 0 while it does not.
    std::atomic<std::uint16_t> admin_api_port{0};
    // The plain console lines ("[BAN] ...", "Permission denied."): standard output, or a
    // test's stream, written a whole line at a time under the mutex. Writes come from the main
    // thread and the admin API's threads.
    Mutex console_mutex;
    std::ostream* console GUARDED_BY(console_mutex) = &std::cout;
    // Two admin API bans at once: one read-change-write of the local ban file at a time.
    Mutex ban_file_mutex;
};

}  // namespace kelvaro
