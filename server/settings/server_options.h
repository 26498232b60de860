#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/credentials/login_limits.h"
#include "server/credentials/password_hasher.h"
#include "server/lobbies/lobby_limits.h"
#include "server/rate_limiter.h"
#include "server/server_log.h"
#include "server/transport/transport_limits.h"

namespace kelvaro::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8765;  // 0 = any free port
    std::filesystem::path data_dir = "data";
    PasswordLimits password_limits = PasswordLimits::interactive();
    int hash_workers = 2;  // argon2id hashes at once
    LoginLimits login_limits;
    int io_threads = 0;      // 0: one per core the process may use (at most 16)
    int worker_threads = 0;  // 0: one per core the process may use (2 to 32)
    TransportLimits limits;
    // Browser origins allowed to open /ws; without any, requests carrying Origin are refused.
    std::vector<std::string> allowed_origins;
    // Both or neither: with them the port speaks TLS only.
    std::filesystem::path tls_certificate_file;
    std::filesystem::path tls_key_file;
    // Where game events are forwarded; empty = nowhere. Read from a file so the address (a
    // secret) stays out of process listings and logs.
    std::string webhook_url;
    // How often the running server looks for the operator tool's changes (bans).
    std::chrono::milliseconds operator_poll_interval{500};
    // How often idle game sessions are closed and old history is pruned.
    std::chrono::milliseconds housekeeping_interval{60'000};
    // Open lobbies, and how long a member may be without a push connection.
    LobbyLimits lobby;
    // The pace of each player's actions that push to other players (push_action_limit.h).
    RateRule push_actions{10, 0.4};
    // /metrics and /healthz answer loopback callers, and others that send
    // "Authorization: Bearer TOKEN" with this token (none: nobody else), or everyone.
    std::string metrics_token;
    bool metrics_from_anywhere = false;
    LogFormat log_format = LogFormat::Text;
};

// A shorter --metrics-token-file token is refused: it could be guessed.
inline constexpr std::size_t METRICS_TOKEN_MIN_CHARS = 16;

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `--listen HOST:PORT`, `--data DIR`, `--password-cost interactive|moderate|min`,
// `--hash-workers N`, `--workers N`, `--io-threads N`, `--webhook-file FILE`,
// `--max-connections N`, `--max-per-address N`, `--allow-origin ORIGIN` (repeatable),
// `--tls-cert FILE` with `--tls-key FILE`, and the login limits `--login-queue N`,
// `--login-queue-per-address N`, `--failed-logins-per-account N`,
// `--failed-logins-per-account-address N`, `--failed-logins-per-address N`, `--signups-per-address
// N`, `--lobby-grace SECONDS`, `--metrics-token-file FILE`, `--metrics-from-anywhere`,
// `--log-format text|json`. Throws UsageError.
ServerOptions parse_server_options(const std::vector<std::string>& args);

// "HOST:PORT" with an IPv4 address, a name or a bracketed IPv6 address.
void parse_listen_address(const std::string& text, std::string& host, std::uint16_t& port);

inline constexpr const char* SERVER_USAGE =
    "usage: kelvaro-server [--listen HOST:PORT] [--data DIR] [--password-cost "
    "interactive|moderate|min]\n"
    "                      [--hash-workers N] [--workers N] [--io-threads N]\n"
    "                      [--login-queue N] [--login-queue-per-address N]\n"
    "                      [--failed-logins-per-account N] "
    "[--failed-logins-per-account-address N]\n"
    "                      [--failed-logins-per-address N]\n"
    "                      [--signups-per-address N] [--lobby-grace SECONDS]\n"
    "                      [--webhook-file FILE  (holds the game-event webhook address)]\n"
    "                      [--max-connections N] [--max-per-address N]\n"
    "                      [--allow-origin ORIGIN]... [--tls-cert FILE --tls-key FILE]\n"
    "                      [--metrics-token-file FILE] [--metrics-from-anywhere]\n"
    "                      [--log-format text|json]\n"
    "       kelvaro-server admin --data DIR COMMAND ...   (kelvaro-server admin --help)\n";

}  // namespace kelvaro::server
