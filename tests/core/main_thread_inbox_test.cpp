/*
 * Drives a MainThreadInbox with posts from several threads and from a receiver, and checks what
 * drain() then hands over. Posted messages wait in the inbox until drain() calls receive() on the
 * draining thread, so Recorder can fill its vectors without a lock. The tests read those vectors
 * after the drain, along with the counts from drain(), waiting() and dropped().
 */
#include "core/main_thread_inbox.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace kelvaro {
namespace {

struct Numbered {
    int sender = 0;
    int number = 0;
};

// Records what it receives and on which thread; may post again while it receives.
struct Recorder final : InboxReceiver<Numbered> {
    std::vector<Numbered> received;
    std::vector<std::thread::id> threads;
    MainThreadInbox* repost_to = nullptr;
    // Owning itself keeps the recorder alive, so a test that sets this must reset it.
    std::shared_ptr<Recorder> self;

    void receive(Numbered message) override {
        received.push_back(message);
        threads.push_back(std::this_thread::get_id());
        // Only number 0 is answered, and with number 1, so the chain stops after one repost.
        if (repost_to != nullptr && message.number == 0) {
            repost_to->post<Numbered>(self, Numbered{message.sender, 1});
        }
    }
};

TEST(MainThreadInbox, DeliversOnTheDrainingThreadInEachSendersOrder) {
    MainThreadInbox inbox;
    auto recorder = std::make_shared<Recorder>();
    constexpr int SENDERS = 4;
    constexpr int EACH = 500;
    {
        // Each jthread joins when the vector is destroyed at the end of this block, so all 2000
        // posts are done before the checks.
        std::vector<std::jthread> senders;
        for (int s = 0; s < SENDERS; ++s) {
            senders.emplace_back([&, s] {
                for (int n = 0; n < EACH; ++n) {
                    inbox.post<Numbered>(recorder, Numbered{s, n});
                }
            });
        }
    }
    EXPECT_TRUE(recorder->received.empty()) << "nothing is delivered before a drain";
    EXPECT_EQ(inbox.drain(), static_cast<std::size_t>(SENDERS * EACH));
    // A new sender starts at 0 here, so each sender's numbers must run 0, 1, 2 without gaps, while
    // senders may interleave freely.
    std::map<int, int> next;
    for (const Numbered& message : recorder->received) {
        EXPECT_EQ(message.number, next[message.sender]++) << "sender " << message.sender;
    }
    for (const auto id : recorder->threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_EQ(inbox.drain(), 0u);
}

TEST(MainThreadInbox, WhatAReceiverPostsWaitsForTheNextDrain) {
    MainThreadInbox inbox;
    auto recorder = std::make_shared<Recorder>();
    recorder->repost_to = &inbox;
    recorder->self = recorder;
    inbox.post<Numbered>(recorder, Numbered{7, 0});
    EXPECT_EQ(inbox.drain(), 1u);
    EXPECT_EQ(inbox.waiting(), 1u);
    EXPECT_EQ(inbox.drain(), 1u);
    ASSERT_EQ(recorder->received.size(), 2u);
    EXPECT_EQ(recorder->received[1].number, 1);
    recorder->self.reset();
}

TEST(MainThreadInbox, BeyondItsCapacityTheOldestAreDroppedAndCounted) {
    MainThreadInbox inbox;
    auto recorder = std::make_shared<Recorder>();
    // Ten too many: numbers 0 to 9 are dropped, which leaves 10 at the front.
    const int posted = static_cast<int>(MainThreadInbox::CAPACITY) + 10;
    for (int n = 0; n < posted; ++n) {
        inbox.post<Numbered>(recorder, Numbered{0, n});
    }
    EXPECT_EQ(inbox.dropped(), 10u);
    EXPECT_EQ(inbox.drain(), MainThreadInbox::CAPACITY);
    EXPECT_EQ(recorder->received.front().number, 10);
    EXPECT_EQ(recorder->received.back().number, posted - 1);
    inbox.post<Numbered>(recorder, Numbered{0, 0});
    inbox.clear();
    EXPECT_EQ(inbox.drain(), 0u);
}

}  // namespace
}  // namespace kelvaro
