#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro {

// One request as the server adapter hands it on. Header names compare without regard to case.
struct HttpServerRequest {
    std::string method;
    std::string path;
    std::string body;
    std::string remote_address;
    std::vector<std::pair<std::string, std::string>> headers;

    std::optional<std::string> header(std::string_view name) const;
};

struct HttpServerReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a port the system picks
    std::size_t max_body_bytes = 64 * 1024;
    // Each request runs its handler on a thread of its own; beyond this many at once a
    // request is answered 503 at once.
    std::size_t max_concurrent_requests = 32;
    // The whole request (its head and its body) must arrive within this, however it trickles.
    double read_timeout_seconds = 5.0;
    double write_timeout_seconds = 5.0;
    // Connections open at once from one address, and from all; past them a connection is
    // closed as it comes.
    std::size_t max_connections_per_address = 100;
    std::size_t max_connections = 256;
    int listen_backlog = 128;
};

// A small HTTP/1.1 server (over Boost.Beast): every request of any method and path goes to
// one handler, on a thread of its own, one request per connection. Requests are read without
// holding anything up (one thread reads them all), each within its deadline. Bodies over the
// limit are answered 413 without reaching the handler; an error status with an empty body gets
// a JSON body {"status": "error", "msg": reason phrase}.
class HttpServer {
  public:
    using Handler = std::function<HttpServerReply(const HttpServerRequest&)>;

    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // False when the address cannot be had (the port taken, no permission).
    bool bind();
    std::uint16_t port() const;
    // Serves until `stop`; returns once every request thread has finished.
    void serve();
    // Any thread; also before `serve` has started.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The reason phrase of an HTTP status ("Not Found").
std::string http_reason_phrase(int status);

}  // namespace kelvaro
