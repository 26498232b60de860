/*
 * Turns the command line into a ServerOptions, throwing UsageError at the first argument it cannot
 * accept. One pass goes over the arguments, and a flag that needs a value takes the next argument
 * through a small lambda that moves the index on. Numbers go through parse_count(), the listen
 * address through parse_listen_address(), and the two file flags read the first line of the file
 * they name. Rules that involve two flags are checked after the loop.
 */
#include "server/settings/server_options.h"

#include <charconv>
#include <fstream>

namespace kelvaro::server {

namespace {

// Accepts plain decimal digits from 1 to `max`. from_chars skips no spaces and takes no plus sign,
// the end check refuses trailing text such as "12x", and a number too large for int sets an error
// code instead of wrapping.
int parse_count(const std::string& flag, const std::string& text, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > max) {
        throw UsageError(flag + " wants a number from 1 to " + std::to_string(max));
    }
    return value;
}

}  // namespace

void parse_listen_address(const std::string& text, std::string& host, std::uint16_t& port) {
    // The last colon splits host from port, so an IPv6 host may hold colons of its own:
    // "[::1]:8080" splits into "[::1]" and "8080". A colon at position 0 means the host is empty,
    // which is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw UsageError("--listen wants HOST:PORT, got \"" + text + "\"");
    }
    std::string name = text.substr(0, colon);
    // The brackets only mark off an IPv6 address in the text, so "[::1]" is stored as "::1".
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    const std::string port_text = text.substr(colon + 1);
    // Parsing into an unsigned type makes from_chars refuse a minus sign. Port 0 is accepted,
    // unlike the counts, which start at 1.
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() ||
        value > 65535) {
        throw UsageError("--listen port must be a number from 0 to 65535");
    }
    // The outputs are written after the last check, so a throw leaves the caller's host and port
    // as they were. "localhost" becomes the IPv4 loopback address here, without a name lookup.
    host = name == "localhost" ? "127.0.0.1" : name;
    port = static_cast<std::uint16_t>(value);
}

ServerOptions parse_server_options(const std::vector<std::string>& args) {
    ServerOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Takes the next argument whatever it looks like, and advances `i` so the loop does not
        // read it again as a flag. `flag` was bound before that, so messages still name the flag
        // itself. The returned reference points into `args` and stays valid, as the vector is not
        // changed.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw UsageError(flag + " needs a value");
            }
            return args[++i];
        };
        if (flag == "--listen") {
            parse_listen_address(value(), options.host, options.port);
        } else if (flag == "--data") {
            options.data_dir = value();
        } else if (flag == "--password-cost") {
            // The named levels map to ready-made limits; other words are refused, so there is no
            // way to give raw cost numbers.
            const std::string& cost = value();
            if (cost == "interactive") {
                options.password_limits = PasswordLimits::interactive();
            } else if (cost == "moderate") {
                options.password_limits = PasswordLimits::moderate();
            } else if (cost == "min") {
                options.password_limits = PasswordLimits::minimum();
            } else {
                throw UsageError("--password-cost is interactive, moderate or min");
            }
        } else if (flag == "--hash-workers") {
            options.hash_workers = parse_count(flag, value(), 64);
        } else if (flag == "--workers") {
            options.worker_threads = parse_count(flag, value(), 256);
        } else if (flag == "--webhook-file") {
            const std::string& file = value();
            std::ifstream in(file);
            std::string line;
            // An empty file fails here too, since getline has nothing to read. Further lines are
            // ignored.
            if (!in || !std::getline(in, line)) {
                throw UsageError("--webhook-file: cannot read " + file);
            }
            // Removes the carriage return of a file with Windows line ends, and trailing spaces,
            // which would otherwise become part of the address.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.pop_back();
            }
            // rfind with position 0 tests only the start of the line, so this is a prefix check;
            // the rest of the address is not parsed.
            if (line.rfind("http://", 0) != 0 && line.rfind("https://", 0) != 0) {
                throw UsageError("--webhook-file must hold an http or https address");
            }
            options.webhook_url = line;
        } else if (flag == "--metrics-token-file") {
            const std::string& file = value();
            std::ifstream in(file);
            std::string line;
            if (!in || !std::getline(in, line)) {
                throw UsageError("--metrics-token-file: cannot read " + file);
            }
            // Trimmed before the length check, so trailing spaces do not help a short token reach
            // the minimum.
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
                line.pop_back();
            }
            // The token itself is never echoed: not here, not in the log.
            if (line.size() < METRICS_TOKEN_MIN_CHARS) {
                throw UsageError("--metrics-token-file must hold a token of at least " +
                                 std::to_string(METRICS_TOKEN_MIN_CHARS) + " characters");
            }
            options.metrics_token = line;
        } else if (flag == "--metrics-from-anywhere") {
            options.metrics_from_anywhere = true;
        } else if (flag == "--log-format") {
            const std::string& format = value();
            if (format == "text") {
                options.log_format = LogFormat::Text;
            } else if (format == "json") {
                options.log_format = LogFormat::Json;
            } else {
                throw UsageError("--log-format is text or json");
            }
        } else if (flag == "--io-threads") {
            options.io_threads = parse_count(flag, value(), 64);
        } else if (flag == "--login-queue") {
            options.login_limits.queue_max = parse_count(flag, value(), 100'000);
        } else if (flag == "--login-queue-per-address") {
            options.login_limits.queue_max_per_address = parse_count(flag, value(), 100'000);
        } else if (flag == "--failed-logins-per-account") {
            options.login_limits.failures_per_account = parse_count(flag, value(), 1'000'000);
        } else if (flag == "--failed-logins-per-account-address") {
            options.login_limits.failures_per_account_address =
                parse_count(flag, value(), 1'000'000);
        } else if (flag == "--failed-logins-per-address") {
            options.login_limits.failures_per_address = parse_count(flag, value(), 1'000'000);
        } else if (flag == "--signups-per-address") {
            options.login_limits.signups_per_address = parse_count(flag, value(), 1'000'000);
        } else if (flag == "--lobby-grace") {
            // The grace is given in whole seconds, up to one day.
            options.lobby.grace = std::chrono::seconds(parse_count(flag, value(), 86'400));
        } else if (flag == "--max-connections") {
            // The cast to an unsigned size cannot wrap, because parse_count() returns at least 1.
            options.limits.max_connections =
                static_cast<std::size_t>(parse_count(flag, value(), 1'000'000));
        } else if (flag == "--max-per-address") {
            options.limits.max_connections_per_address =
                static_cast<std::size_t>(parse_count(flag, value(), 1'000'000));
        } else if (flag == "--allow-origin") {
            const std::string& origin = value();
            if (origin.empty()) {
                throw UsageError("--allow-origin wants an origin such as https://example.org");
            }
            // Repeating this flag adds another origin. The other flags that take a value overwrite
            // the earlier one, so there the last wins.
            options.allowed_origins.push_back(origin);
        } else if (flag == "--tls-cert") {
            options.tls_certificate_file = value();
        } else if (flag == "--tls-key") {
            options.tls_key_file = value();
        } else {
            // Also reached by a bare word that no flag took as its value.
            throw UsageError("unknown option " + flag);
        }
    }
    // Compares whether each is empty: both set or both absent passes, one alone is refused.
    // Checked after the loop so the two flags may come in either order.
    if (options.tls_certificate_file.empty() != options.tls_key_file.empty()) {
        throw UsageError("--tls-cert and --tls-key go together");
    }
    return options;
}

}  // namespace kelvaro::server
