/*
 * Exercises a ConnectionRegistry with fake connections that store each frame pushed to them. A
 * test adds a connection, gets back an id, and uses that id to tie the connection to a player;
 * pushes then go by player or to everyone identified, and their return values are checked against
 * the stored frames. Being registered and being identified are separate states, and the tests
 * count them separately. The last test runs pushes and identity changes at once from five threads.
 */
#include "server/transport/connection_registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kelvaro::server {
namespace {

// Records the frames pushed to it, as a connection's queue would receive them.
struct RecordingConnection : PushConnection {
    // Guards frames, since the last test pushes to one connection from four threads at once.
    std::mutex mutex;
    std::vector<std::shared_ptr<const std::string>> frames;
    void push_shared(std::shared_ptr<const std::string> frame) override {
        std::lock_guard lock(mutex);
        frames.push_back(std::move(frame));
    }
    void close() override {}
    std::size_t count() {
        std::lock_guard lock(mutex);
        return frames.size();
    }
};

TEST(ConnectionRegistry, RemoveListenersHearOfEachClosedConnectionOnce) {
    ConnectionRegistry registry;
    std::vector<std::uint64_t> heard;
    registry.on_remove([&heard](std::uint64_t id) { heard.push_back(id); });
    auto a = std::make_shared<RecordingConnection>();
    const auto ia = registry.add(a);
    // The same object is added twice and gets a second id, so removing ib must leave ia
    // registered.
    const auto ib = registry.add(a);
    EXPECT_TRUE(registry.contains(ia));
    registry.remove(ib);
    registry.remove(ib);       // already gone: nobody is told again
    registry.remove(ib + 10);  // never there
    EXPECT_FALSE(registry.contains(ib));
    EXPECT_TRUE(registry.contains(ia));
    EXPECT_EQ(heard, std::vector<std::uint64_t>{ib});
}

TEST(ConnectionRegistry, IdentifiedConnectionsAreOnlineAndGetPushes) {
    ConnectionRegistry registry;
    auto a = std::make_shared<RecordingConnection>();
    auto b = std::make_shared<RecordingConnection>();
    auto c = std::make_shared<RecordingConnection>();
    const auto ia = registry.add(a);
    const auto ib = registry.add(b);
    const auto ic = registry.add(c);
    EXPECT_TRUE(registry.identify(ia, {1, "amy", "amy"}));
    EXPECT_TRUE(registry.identify(ib, {1, "amy", "amy"}));
    EXPECT_TRUE(registry.identify(ic, {2, "bob", "bob"}));
    EXPECT_EQ(registry.identified_count(), 3u);
    EXPECT_EQ(registry.online_usernames(), (std::vector<std::string>{"amy", "bob"}));

    EXPECT_EQ(registry.push_to_player(1, "x"), 2u);
    EXPECT_EQ(registry.push_to_identified("all"), 3u);
    EXPECT_EQ(a->count(), 2u);
    EXPECT_EQ(c->count(), 1u);
    // Compares the shared pointers, not the text: two equal but separate strings would fail here.
    EXPECT_EQ(a->frames.back(), b->frames.back()) << "a broadcast shares one frame";

    // Re-identifying as someone else moves the connection, without counting it twice.
    EXPECT_TRUE(registry.identify(ib, {2, "bob", "bob"}));
    EXPECT_EQ(registry.identified_count(), 3u);
    // Both b and c belong to player 2 by now, which leaves a as the one identified connection.
    // Forgetting drops identities, not connections: size() is still 2 after a is removed below.
    EXPECT_EQ(registry.forget_player(2), 2u);
    EXPECT_EQ(registry.identified_count(), 1u);
    EXPECT_FALSE(registry.is_online(2));
    EXPECT_TRUE(registry.is_online(1));

    registry.remove(ia);
    EXPECT_EQ(registry.identified_count(), 0u);
    EXPECT_FALSE(registry.identify(ia, {1, "amy", "amy"})) << "a closed connection is not recorded";
    EXPECT_EQ(registry.identified_count(), 0u);
    EXPECT_EQ(registry.size(), 2u);
}

TEST(ConnectionRegistry, DeadConnectionsAreSkippedAndPushesAreSafeFromManyThreads) {
    ConnectionRegistry registry;
    std::vector<std::shared_ptr<RecordingConnection>> live;
    for (int i = 0; i < 50; ++i) {
        live.push_back(std::make_shared<RecordingConnection>());
        registry.identify(registry.add(live.back()),
                          {i, "p" + std::to_string(i), "p" + std::to_string(i)});
    }
    {
        // The test's own reference ends with this block, so the registry must not keep the
        // connection alive.
        auto gone = std::make_shared<RecordingConnection>();
        registry.identify(registry.add(gone), {99, "gone", "gone"});
    }
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t) {
        pushers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                registry.push_to_identified("chat");
            }
        });
    }
    pushers.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
            // Relies on the registry numbering connections from 1 in the order added, so that
            // these ids name the 50 live ones. Each is forgotten and identified again twice.
            registry.forget_identity(static_cast<std::uint64_t>(1 + i % 50));
            registry.identify(static_cast<std::uint64_t>(1 + i % 50), {i % 50, "again", "again"});
        }
    });
    for (auto& thread : pushers) {
        thread.join();
    }
    for (const auto& connection : live) {
        // Four threads push 100 times each, so 400 is the ceiling; a connection misses any push
        // that lands while its identity is forgotten.
        EXPECT_LE(connection->count(), 400u);
    }
    // Every live connection ends identified again; the dropped one is never pushed to.
    EXPECT_EQ(registry.identified_count(), 51u);
    // The count above still includes the dropped connection (50 + 1), while a push counts the
    // connections it reached.
    EXPECT_EQ(registry.push_to_identified("last"), 50u);
}

}  // namespace
}  // namespace kelvaro::server
