#pragma once

#include <chrono>
#include <cstddef>

namespace kelvaro::server {

// How much login and sign-up work the server takes on, and from whom. Every number is listed
// in the README; tests and operators may change them.
struct LoginLimits {
    // Password checks waiting for a hash worker: from all callers together, and from one
    // address. Beyond either, a request is refused at once as busy.
    std::size_t queue_max = 32;
    std::size_t queue_max_per_address = 4;
    // Failed logins within the window after which further attempts are refused without
    // hashing, until the oldest of them leaves the window. A success clears the account's.
    std::size_t failures_per_account = 5;
    std::size_t failures_per_address = 10;
    std::chrono::seconds failure_window{10 * 60};
    // New accounts (each costs a hash) from one address within the window.
    std::size_t signups_per_address = 5;
    std::chrono::seconds signup_window{60 * 60};
};

// "player_verify" and "player_create" frames longer than this are refused before parsing: a
// valid one is a few hundred bytes, and even every field at its longest, fully escaped, fits.
inline constexpr std::size_t LOGIN_FRAME_MAX_BYTES = 8 * 1024;

inline constexpr const char* SERVER_BUSY_MSG = "Server busy, try again in a few seconds";

}  // namespace kelvaro::server
