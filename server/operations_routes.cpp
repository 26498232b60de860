/*
 * Answers health checks and metrics requests over HTTP. Both routes pass the same access check
 * first, and a denied caller is counted and gets a 403 before the database or any figure is read.
 * The metrics page is put together anew for each request. The handlers keep references to the
 * database, the refusal counters and the other sources, so those objects must outlive the router's
 * use of them.
 */
#include "server/operations_routes.h"

#include <sodium.h>

#include <array>

namespace kelvaro::server {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Folds only A to Z, so the result does not depend on the locale. The length check comes first
// because the loop indexes both texts by the size of `a`.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Both sides are hashed first, so the comparison takes the same time whatever their lengths
// and wherever they differ.
bool same_token(std::string_view given, std::string_view expected) {
    // Hashing without a key gives two digests of one fixed length. sodium_memcmp needs that, since
    // it takes a single length for both sides; it returns 0 when they are equal.
    std::array<unsigned char, crypto_generichash_BYTES> a{};
    std::array<unsigned char, crypto_generichash_BYTES> b{};
    crypto_generichash(a.data(), a.size(), reinterpret_cast<const unsigned char*>(given.data()),
                       given.size(), nullptr, 0);
    crypto_generichash(b.data(), b.size(), reinterpret_cast<const unsigned char*>(expected.data()),
                       expected.size(), nullptr, 0);
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

HttpReply forbidden() {
    HttpReply reply;
    reply.status = 403;
    reply.body = {{"status", "error"}, {"msg", "forbidden"}};
    return reply;
}

// Writes the family's header and then its single sample without labels. Figures that carry labels
// call `family` once and `sample` in a loop instead.
void gauge(MetricsText& out, std::string_view name, std::string_view help, double value) {
    out.family(name, "gauge", help);
    out.sample(name, value);
}

// A counter's family is named with its "_total", as its samples are.
void counter(MetricsText& out, std::string_view name, std::string_view help, double value) {
    out.family(name, "counter", help);
    out.sample(name, value);
}

}  // namespace

bool is_loopback_address(std::string_view address) {
    return starts_with(address, "127.") || address == "::1" || starts_with(address, "::ffff:127.");
}

bool operations_access_allowed(const OperationsAccess& access, std::string_view peer,
                               std::string_view authorization) {
    // Decided before the token is looked at, so a local caller needs no Authorization header even
    // when a token is set.
    if (access.from_anywhere || is_loopback_address(peer)) {
        return true;
    }
    // An empty token means none is configured, and then no header can let a remote caller in.
    if (access.token.empty()) {
        return false;
    }
    // Lower case with its space, 7 characters; the comparison folds both sides, so "Bearer " and
    // "BEARER " match too.
    constexpr std::string_view SCHEME = "bearer ";
    // A header of 7 characters or fewer has no room for a token: "Bearer " alone is refused here,
    // while "Bearer x" goes on to compare "x".
    if (authorization.size() <= SCHEME.size() ||
        !ascii_iequal(authorization.substr(0, SCHEME.size()), SCHEME)) {
        return false;
    }
    return same_token(authorization.substr(SCHEME.size()), access.token);
}

std::string metrics_page(const OperationsSources& sources) {
    MetricsText out;
    // The two callbacks in the sources may be left unset; the figure then reads 0 instead of the
    // call throwing std::bad_function_call.
    gauge(out, "kelvaro_connections", "Open connections: HTTP, WebSocket and handshakes.",
          static_cast<double>(sources.all_connections ? sources.all_connections() : 0));
    gauge(out, "kelvaro_websocket_connections", "Open WebSocket connections.",
          static_cast<double>(sources.connections.size()));
    gauge(out, "kelvaro_identified_players",
          "WebSocket connections identified as a player (the players online).",
          static_cast<double>(sources.connections.identified_count()));

    // Taken once for both families below, so a type's total and its histogram count agree within
    // one page.
    const auto requests = sources.dispatcher.request_stats();
    out.family("kelvaro_requests_total", "counter",
               "WebSocket requests answered, by message type.");
    for (const auto& stats : requests) {
        out.sample("kelvaro_requests_total", {{"type", stats.type}},
                   static_cast<double>(stats.latency.count));
    }
    out.family("kelvaro_request_duration_seconds", "histogram",
               "Time from a request's arrival to its reply, by message type.");
    // A second pass over the same figures, because the text format wants all lines of one family
    // kept together.
    for (const auto& stats : requests) {
        out.histogram("kelvaro_request_duration_seconds", {{"type", stats.type}}, stats.latency);
    }

    // One reading serves the refusal sample and both login gauges below.
    const HashQueue::Stats queue = sources.login_queue ? sources.login_queue() : HashQueue::Stats{};
    out.family("kelvaro_refusals_total", "counter", "Connections and requests refused, by reason.");
    // The index is cast straight to the enum, so the Refusal values must run from 0 to
    // REFUSAL_KINDS - 1 without gaps.
    for (std::size_t i = 0; i < REFUSAL_KINDS; ++i) {
        const auto reason = static_cast<Refusal>(i);
        out.sample("kelvaro_refusals_total", {{"reason", refusal_name(reason)}},
                   static_cast<double>(sources.refusals.value(reason)));
    }
    // The queue keeps its own counts, so they join the family as one more reason: 3 refused and 2
    // pushed out show as 5.
    out.sample("kelvaro_refusals_total", {{"reason", "login_queue_full"}},
               static_cast<double>(queue.refused + queue.pushed_out));

    gauge(out, "kelvaro_login_queue_length", "Logins and sign-ups waiting for a password hash.",
          static_cast<double>(queue.waiting));
    gauge(out, "kelvaro_login_hashes_running", "Password hashes being computed now.",
          static_cast<double>(queue.running));
    gauge(out, "kelvaro_server_matches", "Matches the server runs itself now.",
          static_cast<double>(sources.matches.running()));
    out.family("kelvaro_match_tick_duration_seconds", "histogram",
               "Time one tick of a server-run match takes, its state's push included.");
    out.histogram("kelvaro_match_tick_duration_seconds", {}, sources.matches.tick_times());
    counter(out, "kelvaro_database_errors_total", "SQLite errors raised by the server's queries.",
            static_cast<double>(sources.database.errors()));
    return out.text();
}

void add_operations_routes(HttpRouter& router, OperationsAccess access, OperationsSources sources,
                           RefusalCounters& refusals) {
    // The capture binds to the Database itself, not to the `sources` parameter, so it stays valid
    // after this function returns.
    router.add(
        "GET", "/healthz",
        [access, &database = sources.database, &refusals](const HttpRequestData& request) {
            if (!operations_access_allowed(access, request.peer_address, request.authorization)) {
                refusals.count(Refusal::OperationsDenied);
                return forbidden();
            }
            HttpReply reply;
            if (database.reachable()) {
                reply.body = {{"status", "ok"}, {"database", "ok"}};
            } else {
                // The status carries the result as well, so a probe need not read the body.
                reply.status = 503;
                reply.body = {{"status", "error"}, {"database", "unreachable"}};
            }
            return reply;
        });
    // Holds its own copy of the sources: the callbacks are copied, while the reference members
    // still point at the live objects.
    router.add("GET", "/metrics", [access, sources, &refusals](const HttpRequestData& request) {
        if (!operations_access_allowed(access, request.peer_address, request.authorization)) {
            refusals.count(Refusal::OperationsDenied);
            return forbidden();
        }
        HttpReply reply;
        reply.content_type = METRICS_CONTENT_TYPE;
        reply.text = metrics_page(sources);
        return reply;
    });
}

}  // namespace kelvaro::server
