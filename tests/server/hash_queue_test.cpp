#include "server/credentials/hash_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace kelvaro::server {
namespace {

// Waits for something the queue's workers do; gives up after a generous while.
template <typename Condition>
bool eventually(Condition condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A job that keeps its worker until released, so others pile up behind it.
class Gate {
  public:
    explicit Gate(HashQueue& queue) {
        auto opened = open_.get_future().share();
        queue.submit("gate", 0, [this, opened] {
            started_ = true;
            opened.wait();
        });
        EXPECT_TRUE(eventually([this] { return started_.load(); }));
    }
    ~Gate() { release(); }
    void release() {
        if (!released_) {
            released_ = true;
            open_.set_value();
        }
    }

  private:
    std::promise<void> open_;
    std::atomic<bool> started_{false};
    bool released_ = false;
};

// Records which caller each job ran for.
struct RunLog {
    std::mutex mutex;
    std::string order;
    std::function<void()> job(char caller) {
        return [this, caller] {
            std::lock_guard lock(mutex);
            order.push_back(caller);
        };
    }
    std::string get() {
        std::lock_guard lock(mutex);
        return order;
    }
};

TEST(HashQueue, CallersAreServedInTurnGoodStandingFirst) {
    struct Case {
        // One letter per job: the letter is its caller; a capital is a submission in good
        // standing, a small letter a doubtful one.
        const char* submitted;
        const char* ran;
    };
    for (const auto& c :
         {Case{"AAAABCC", "ABCACAA"}, Case{"BBBA", "BABB"}, Case{"ABAB", "ABAB"},
          Case{"AAAAB", "ABAAA"}, Case{"A", "A"}, Case{"aaBcD", "BDaca"}, Case{"aB", "Ba"},
          // A caller's latest standing counts: a's turn moves behind B.
          Case{"AaB", "BAa"}, Case{"aAb", "aAb"}}) {
        HashQueue queue(1, HashQueue::Limits{32, 4});
        RunLog log;
        {
            Gate gate(queue);
            for (const char* letter = c.submitted; *letter; ++letter) {
                const bool good = std::isupper(static_cast<unsigned char>(*letter)) != 0;
                const std::string caller(
                    1, static_cast<char>(std::tolower(static_cast<unsigned char>(*letter))));
                ASSERT_EQ(
                    queue.submit(caller, 0, log.job(*letter), {},
                                 good ? HashQueue::Standing::Good : HashQueue::Standing::Doubtful),
                    HashQueue::Admission::Queued);
            }
        }
        const std::size_t jobs = std::string(c.submitted).size();
        ASSERT_TRUE(eventually([&] { return log.get().size() == jobs; })) << c.submitted;
        EXPECT_EQ(log.get(), c.ran) << c.submitted;
    }
}

TEST(HashQueue, RefusesBeyondTheCallersShareAndMakesRoomForSmallerCallers) {
    HashQueue queue(1, HashQueue::Limits{3, 2});
    RunLog log;
    auto held = std::make_shared<int>(0);
    int pushed_out = 0;
    {
        Gate gate(queue);
        EXPECT_EQ(queue.submit("a", 0, log.job('a')), HashQueue::Admission::Queued);
        EXPECT_EQ(queue.submit("a", 0, log.job('x'), [&pushed_out] { ++pushed_out; }),
                  HashQueue::Admission::Queued);
        // Beyond a's share: refused, and dropped at once with what it holds.
        EXPECT_EQ(queue.submit("a", 0, [held] {}), HashQueue::Admission::Busy);
        EXPECT_EQ(held.use_count(), 1);
        EXPECT_EQ(queue.submit("b", 0, log.job('b')), HashQueue::Admission::Queued);
        // Full: c, with none waiting, takes the place of a's newest (a has two).
        EXPECT_EQ(queue.submit("c", 0, log.job('c')), HashQueue::Admission::Queued);
        EXPECT_EQ(pushed_out, 1);
        // One each now: nobody has two more than d, so d is refused.
        EXPECT_EQ(queue.submit("d", 0, log.job('d')), HashQueue::Admission::Busy);
        const auto stats = queue.stats();
        EXPECT_EQ(stats.waiting, 3u);
        EXPECT_EQ(stats.refused, 2u);
        EXPECT_EQ(stats.pushed_out, 1u);
    }
    ASSERT_TRUE(eventually([&] { return log.get().size() == 3; }));
    EXPECT_EQ(log.get(), "abc");
    // Room again once the waiting ones have run.
    EXPECT_EQ(queue.submit("d", 0, log.job('d')), HashQueue::Admission::Queued);
    ASSERT_TRUE(eventually([&] { return log.get().size() == 4; }));
}

TEST(HashQueue, AFullQueueMakesRoomForGoodStandingAtTheExpenseOfDoubtfulCallers) {
    HashQueue queue(1, HashQueue::Limits{3, 4});
    RunLog log;
    int pushed_out = 0;
    const auto doubtful = HashQueue::Standing::Doubtful;
    {
        Gate gate(queue);
        ASSERT_EQ(queue.submit("a", 0, log.job('a'), {}, doubtful), HashQueue::Admission::Queued);
        ASSERT_EQ(queue.submit("b", 0, log.job('b'), {}, doubtful), HashQueue::Admission::Queued);
        ASSERT_EQ(queue.submit(
                      "b", 0, log.job('x'), [&pushed_out] { ++pushed_out; }, doubtful),
                  HashQueue::Admission::Queued);
        // Full. A doubtful newcomer may take the place of b's newest (b has two more)...
        EXPECT_EQ(queue.submit("e", 0, log.job('e'), {}, doubtful), HashQueue::Admission::Queued);
        EXPECT_EQ(pushed_out, 1);
        // ...but with one each, the next doubtful one is refused.
        EXPECT_EQ(queue.submit("f", 0, log.job('f'), {}, doubtful), HashQueue::Admission::Busy);
        // Callers in good standing take the doubtful places one by one.
        for (const char* caller : {"C", "D", "F"}) {
            EXPECT_EQ(queue.submit(caller, 0, log.job(*caller)), HashQueue::Admission::Queued);
        }
        // Only good standing left, one job each: nobody to make room.
        EXPECT_EQ(queue.submit("G", 0, log.job('G')), HashQueue::Admission::Busy);
        EXPECT_EQ(queue.stats().pushed_out, 4u);
    }
    ASSERT_TRUE(eventually([&] { return log.get().size() == 3; }));
    EXPECT_EQ(log.get(), "CDF");
}

TEST(HashQueue, WorkOfAClosedConnectionIsDroppedUnrun) {
    std::atomic<std::uint64_t> closed{0};
    HashQueue queue(1, HashQueue::Limits{32, 4},
                    [&closed](std::uint64_t id) { return id != closed.load(); });
    RunLog log;
    auto held = std::make_shared<int>(0);
    {
        Gate gate(queue);
        ASSERT_EQ(queue.submit("a", 1, [held, &log] { log.job('x')(); }),
                  HashQueue::Admission::Queued);
        ASSERT_EQ(queue.submit("a", 2, log.job('a')), HashQueue::Admission::Queued);
        ASSERT_EQ(queue.submit("b", 1, [held, &log] { log.job('y')(); }),
                  HashQueue::Admission::Queued);
        ASSERT_EQ(queue.submit("c", 3, log.job('c')), HashQueue::Admission::Queued);
        closed = 1;
        queue.drop_connection(1);
        EXPECT_EQ(held.use_count(), 1);  // both of connection 1's jobs are gone
        EXPECT_EQ(queue.stats().waiting, 2u);
        EXPECT_EQ(queue.stats().dropped, 2u);
        // A connection that has closed already gets nothing queued; no connection (0) always
        // counts as open.
        EXPECT_EQ(queue.submit("a", 1, log.job('z')), HashQueue::Admission::Gone);
        EXPECT_EQ(queue.submit("d", 0, log.job('d')), HashQueue::Admission::Queued);
    }
    ASSERT_TRUE(eventually([&] { return queue.stats().finished == 4; }));
    EXPECT_EQ(log.get(), "acd");
    EXPECT_EQ(queue.stats().dropped, 3u);
}

TEST(HashQueue, StopDropsWhatWaitsAndLetsTheRunningJobFinish) {
    HashQueue queue(1, HashQueue::Limits{});
    RunLog log;
    Gate gate(queue);
    ASSERT_EQ(queue.submit("a", 0, log.job('a')), HashQueue::Admission::Queued);
    std::thread stopper([&] { queue.stop(); });
    ASSERT_TRUE(eventually([&] { return queue.stats().dropped == 1; }));
    gate.release();
    stopper.join();
    EXPECT_EQ(log.get(), "");
    EXPECT_EQ(queue.stats().finished, 1u);  // the gate
    EXPECT_EQ(queue.submit("a", 0, log.job('a')), HashQueue::Admission::Gone);
    queue.stop();  // again: nothing happens
}

}  // namespace
}  // namespace kelvaro::server
