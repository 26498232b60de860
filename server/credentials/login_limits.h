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
    // Failed logins within the window. One address's failures for one account stop that
    // address trying that account until the oldest leaves the window; the address's
    // failures for any accounts stop the address. Nothing refuses the right password
    // everywhere: an account's failures from addresses without a recent success for it only
    // slow those addresses down (below), and an address with one gets through.
    std::size_t failures_per_account_address = 5;
    std::size_t failures_per_address = 10;
    std::chrono::seconds failure_window{10 * 60};
    // Once an account has this many failures within the slow-down's window from addresses
    // without a recent success for it, each further attempt from such an address waits after
    // the latest failure: the first delay, doubled for every failure beyond, at most the
    // longest delay; one such attempt at a time. Its window is longer than the failure window,
    // so guesses spread over many addresses stay at the longest delay.
    std::size_t failures_per_account = 5;
    std::chrono::seconds slowdown_window{60 * 60};
    std::chrono::seconds slowdown_first{15};
    std::chrono::seconds slowdown_max{5 * 60};
    // How long a successful login makes its address trusted for the account.
    std::chrono::seconds trusted_for{30 * 24 * 60 * 60};
    // New accounts (each costs a hash) from one address within the window.
    std::size_t signups_per_address = 5;
    std::chrono::seconds signup_window{60 * 60};
};

// "player_verify" and "player_create" frames longer than this are refused before parsing: a
// valid one is a few hundred bytes, and even every field at its longest, fully escaped, fits.
inline constexpr std::size_t LOGIN_FRAME_MAX_BYTES = 8 * 1024;

inline constexpr const char* SERVER_BUSY_MSG = "Server busy, try again in a few seconds";

}  // namespace kelvaro::server
