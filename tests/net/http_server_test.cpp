/*
 * Runs an HttpServer on a thread of its own and talks to it through real loopback sockets,
 * checking its replies and its limits on body size, reading time, connections per address and busy
 * handlers. RawConnection sends bytes exactly as given and gathers what comes back; Served owns
 * the server and its thread for the length of a test. An answer is read until the server closes
 * the connection, so a reply left open would cost the full five-second limit. The limits are
 * tested against real time.
 */
#include "net/http_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// A plain loopback connection, as a slow or hostile local program would hold one.
class RawConnection {
  public:
    explicit RawConnection(std::uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect leaves -1 instead of throwing; `send` then returns false, which is what
        // the tests assert on.
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // The source is left with -1, so its destructor closes nothing. Without that, a growing vector
    // of connections would close descriptors still in use.
    RawConnection(RawConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& bytes) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test program. A partial write counts as failure.
        return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(bytes.size());
    }
    // True when the server has closed it (end of stream) within `limit`.
    bool closed_within(std::chrono::milliseconds limit) {
        // One deadline for the whole wait: bytes that arrive do not extend it. The 20 ms poll only
        // sets how often it is looked at.
        const auto until = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
                // 0 is the end of the stream and a negative value an error such as a reset; both
                // count as closed.
                if (got <= 0) {
                    return true;
                }
                // Kept rather than dropped, so a later `answer` also returns what an earlier wait
                // has read.
                answer_.append(buffer, static_cast<std::size_t>(got));
            }
        }
        return false;
    }
    // What came back before the server closed (waits at most `limit`).
    std::string answer(std::chrono::milliseconds limit = 5s) {
        // The result is ignored on purpose: after a timeout the caller gets whatever has arrived,
        // perhaps nothing.
        closed_within(limit);
        return answer_;
    }

  private:
    int fd_ = -1;
    std::string answer_;
};

std::string request_for(const std::string& path, const std::string& body = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Served {
    HttpServer server;
    std::thread thread;

    Served(HttpServerOptions options, HttpServer::Handler handler)
        : server(std::move(options), std::move(handler)) {
        // Bound before the thread starts, so `port()` can be used as soon as the constructor
        // returns.
        EXPECT_TRUE(server.bind());
        thread = std::thread([this] { server.serve(); });
    }
    ~Served() {
        // Must come before the join, which waits for `serve` to return.
        server.stop();
        thread.join();
    }
    std::uint16_t port() const { return server.port(); }
};

HttpServerReply echo(const HttpServerRequest& request) {
    HttpServerReply reply;
    // Shows the request as the handler sees it: "/echo?x=1" comes back as "/echo", so the query is
    // not part of `path`.
    reply.body = request.method + " " + request.path + " " + request.body;
    return reply;
}

TEST(HttpServer, AnswersAndRefusesAsTheRulesSay) {
    HttpServerOptions options;
    // The "/big" case sends 17 bytes, one more than allowed.
    options.max_body_bytes = 16;
    Served served(options, [](const HttpServerRequest& request) {
        if (request.path == "/throw") {
            throw std::runtime_error("handler failed");
        }
        return echo(request);
    });
    struct Case {
        std::string request;
        std::string status_line;
        std::string body;
    };
    const Case cases[] = {
        {request_for("/echo?x=1", "{}"), "HTTP/1.1 200", "POST /echo {}"},
        {request_for("/big", std::string(17, 'a')), "HTTP/1.1 413",
         R"({"status": "error", "msg": "Payload Too Large"})"},
        {request_for("/throw"), "HTTP/1.1 500",
         R"({"status": "error", "msg": "Internal Server Error"})"},
    };
    for (const Case& c : cases) {
        RawConnection connection(served.port());
        ASSERT_TRUE(connection.send(c.request));
        const std::string answer = connection.answer();
        // `rfind` with position 0 looks only at the start, so 0 means that the answer begins with
        // the status line.
        EXPECT_EQ(answer.rfind(c.status_line, 0), 0u) << answer;
        EXPECT_NE(answer.find(c.body), std::string::npos) << answer;
    }
    RawConnection garbage(served.port());
    // Only the closing is checked, not whether an error reply comes first.
    garbage.send("not http at all\r\n\r\n");
    EXPECT_TRUE(garbage.closed_within(5s));
}

// 64 local programs trickling header lines hold nothing up: a request that comes after them
// is answered while they are all still open.
TEST(HttpServer, TricklingConnectionsHoldUpNoOtherRequest) {
    Served served(HttpServerOptions{}, echo);
    std::vector<RawConnection> tricklers;
    // The blank line that ends a head is never sent, so these requests stay unfinished. With
    // default options, 65 connections from one address must be let in: these 64 and the normal
    // one.
    for (int i = 0; i < 64; ++i) {
        tricklers.emplace_back(served.port());
        ASSERT_TRUE(tricklers.back().send("GET / HTTP/1.1\r\nX-Slow: 1\r\n"));
    }
    std::atomic<bool> trickling{true};
    std::thread keep_trickling([&] {
        while (trickling) {
            for (RawConnection& slow : tricklers) {
                slow.send("X-More: 1\r\n");
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    RawConnection normal(served.port());
    ASSERT_TRUE(normal.send(request_for("/online")));
    const std::string answer = normal.answer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    // None of the slow ones has been answered or closed meanwhile.
    EXPECT_FALSE(tricklers.front().closed_within(10ms));
    EXPECT_FALSE(tricklers.back().closed_within(10ms));
    // The flag ends the loop, and the join must come before the connections go, since the thread
    // sends through them.
    trickling = false;
    keep_trickling.join();
}

// The whole request must come within the deadline, however it trickles: a head that grows a
// line every 50 ms is cut off long before its forty lines are in.
TEST(HttpServer, ARequestThatTricklesPastItsDeadlineIsClosed) {
    HttpServerOptions options;
    // Lines come about 50 ms apart, far less than 0.3 s, so a timeout restarted by each line would
    // never fire. Counted from the start it does after about six lines, while all forty would need
    // 2 s.
    options.read_timeout_seconds = 0.3;
    Served served(options, echo);
    RawConnection slow(served.port());
    ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\n"));
    bool closed = false;
    for (int line = 0; line < 40 && !closed; ++line) {
        slow.send("X-Line: " + std::to_string(line) + "\r\n");
        closed = slow.closed_within(50ms);
    }
    EXPECT_TRUE(closed) << "the server kept reading a request that never ended";
}

TEST(HttpServer, OneAddressHoldsOnlySoManyConnectionsAndBusyHandlersAnswer503) {
    HttpServerOptions options;
    options.max_connections_per_address = 3;
    options.max_concurrent_requests = 1;
    // The handler uses these by reference. They are declared before `served`, so they outlive the
    // server's thread.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> waiting{0};
    Served served(options, [&](const HttpServerRequest& request) {
        if (request.path == "/wait") {
            // Counted before the wait, so 1 tells the test that the only handler place is taken.
            ++waiting;
            released.wait();
        }
        return echo(request);
    });
    {
        // The inner scope closes these connections at its end and frees the places for the second
        // half.
        std::vector<RawConnection> held;
        for (int i = 0; i < 3; ++i) {
            held.emplace_back(served.port());
        }
        RawConnection fourth(served.port());
        EXPECT_TRUE(fourth.closed_within(5s)) << "a fourth connection from the same address";
        // Turning the fourth away must not cost an earlier connection its place.
        EXPECT_FALSE(held.front().closed_within(50ms));
    }
    // The places come back with the connections: one handler busy, the next request is 503.
    RawConnection busy(served.port());
    ASSERT_TRUE(busy.send(request_for("/wait")));
    // Waits up to 2 s for the handler to start; a request sent sooner might take the place itself.
    for (int i = 0; i < 200 && waiting == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(waiting, 1);
    // Only the second open connection of three allowed, so the 503 comes from the busy handler and
    // not from the limit per address.
    RawConnection next(served.port());
    ASSERT_TRUE(next.send(request_for("/now")));
    const std::string refused = next.answer();
    EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
    // Released only after the refusal has been read; the held request then finishes normally,
    // unharmed by the 503 beside it.
    release.set_value();
    EXPECT_EQ(busy.answer().rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
}  // namespace kelvaro
