#pragma once

namespace kelvaro {

// Replaces this process with a new start of the same executable with the same command-line
// arguments (the exit actions do not run). Every descriptor but the standard three is closed
// in the new program, so the new start can listen on the admin port again. Returns only when
// the new start could not be made (logged).
void restart_process();

}  // namespace kelvaro
