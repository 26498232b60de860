// How the transport shares its workers between connections, with handlers the test controls:
// a connection that floods waits behind its own requests, not in front of other callers', and
// cheap requests are answered on the connection's thread even while every worker is busy.
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/transport/payload_fields.h"
#include "server/transport/transport_server.h"
#include "support/raw_peer.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;
using test::client_text;
using test::RawPeer;

// Handlers that note the order they ran in; the first "slow" one waits for the gate.
class Recorder {
  public:
    Json run(const std::string& name, bool gated) {
        std::unique_lock lock(mutex_);
        order_.push_back(name);
        if (gated && !first_gated_seen_) {
            first_gated_seen_ = true;
            entered_.notify_all();
            opened_.wait_for(lock, 10s, [this] { return open_; });
        }
        return server::ok_reply({{"ran", name}});
    }
    bool wait_until_gated() {
        std::unique_lock lock(mutex_);
        return entered_.wait_for(lock, 10s, [this] { return first_gated_seen_; });
    }
    void open_gate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    std::vector<std::string> order() {
        std::lock_guard lock(mutex_);
        return order_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable entered_;
    std::condition_variable opened_;
    std::vector<std::string> order_;
    bool first_gated_seen_ = false;
    bool open_ = false;
};

TEST(TransportFairness, AFloodingConnectionWaitsBehindItselfNotInFrontOfOthers) {
    Recorder recorder;
    server::RpcDispatcher dispatcher;
    dispatcher.add(
        "slow", [&](const server::RpcContext&, const Json&) { return recorder.run("slow", true); });
    dispatcher.add("cheap", [&](const server::RpcContext&, const Json&) {
        return recorder.run("cheap", false);
    });
    dispatcher.add(
        "ping", [](const server::RpcContext&, const Json&) { return server::ok_reply(); },
        server::RpcLane::Inline);
    server::HttpRouter router;
    server::ConnectionRegistry registry;
    server::TransportOptions options;
    options.port = 0;
    options.io_threads = 2;
    options.worker_threads = 1;  // one worker: the order of service is the order of its queue
    server::TransportServer transport(options, dispatcher, router, registry);
    transport.start();

    // Three connections each pipeline more requests than may be in flight at once.
    constexpr int FLOODERS = 3;
    constexpr int REQUESTS_EACH = 20;
    std::vector<RawPeer> flooders;
    for (int f = 0; f < FLOODERS; ++f) {
        flooders.emplace_back(transport.port());
        ASSERT_EQ(flooders.back().upgrade(), 101);
        std::string burst;
        for (int i = 0; i < REQUESTS_EACH; ++i) {
            burst += client_text(R"({"id":"f)" + std::to_string(i) + R"(","type":"slow"})");
        }
        ASSERT_TRUE(flooders.back().send(burst));
    }
    ASSERT_TRUE(recorder.wait_until_gated());

    // Another caller: its ping is answered though the only worker is held, and because the
    // connection's frames are taken in order, that reply also shows its cheap request is queued.
    RawPeer caller(transport.port());
    ASSERT_EQ(caller.upgrade(), 101);
    ASSERT_TRUE(caller.send(client_text(R"({"id":"c","type":"cheap"})") +
                            client_text(R"({"id":"p","type":"ping"})")));
    const auto ping = caller.read_text();
    ASSERT_TRUE(ping.has_value());
    EXPECT_EQ(Json::parse(*ping)["id"], "p");
    recorder.open_gate();
    const auto cheap = caller.read_text(10s);
    ASSERT_TRUE(cheap.has_value());
    EXPECT_EQ(Json::parse(*cheap)["ran"], "cheap");

    // Every flooded request is still answered (reading resumed after the in-flight cap).
    for (auto& flooder : flooders) {
        for (int i = 0; i < REQUESTS_EACH; ++i) {
            const auto reply = flooder.read_text(10s);
            ASSERT_TRUE(reply.has_value()) << i;
            EXPECT_EQ(Json::parse(*reply)["status"], "ok");
        }
    }
    // The cheap request waited for at most one request of each flooding connection.
    const auto order = recorder.order();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(FLOODERS * REQUESTS_EACH + 1));
    const auto cheap_at = std::find(order.begin(), order.end(), "cheap") - order.begin();
    EXPECT_LE(cheap_at, FLOODERS) << "ran after " << cheap_at << " slow requests";
    transport.stop();
}

}  // namespace
}  // namespace kelvaro
