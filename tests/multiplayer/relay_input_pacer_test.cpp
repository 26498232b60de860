#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "multiplayer/relay_input_pacer.h"

namespace kelvaro {
namespace {

constexpr std::int64_t ROUND = RELAY_INPUT_ROUND_MS;

// A scripted pair of ways out: each says whether it works and notes when it was tried.
struct ScriptedSenders {
    bool push_works = true;
    bool rpc_works = true;
    std::vector<std::int64_t> push_tries;
    std::vector<std::int64_t> rpc_tries;
    std::int64_t now = 0;

    RelaySenders senders() {
        return RelaySenders{[this] {
                                push_tries.push_back(now);
                                return push_works;
                            },
                            [this] {
                                rpc_tries.push_back(now);
                                return rpc_works;
                            }};
    }
};

// Runs rounds every ROUND ms from `start` for `rounds` rounds with the input `at` gives for
// each round; returns the times of the rounds that sent.
template <typename InputAt>
std::vector<std::int64_t> run_rounds(RelayInputPacer& pacer, ScriptedSenders& out,
                                     std::int64_t start, int rounds, InputAt at) {
    std::vector<std::int64_t> sent;
    for (int i = 0; i < rounds; ++i) {
        out.now = start + i * ROUND;
        if (pacer.round(at(i), out.now, out.senders()) != RelaySend::None) {
            sent.push_back(out.now);
        }
    }
    return sent;
}

RelayInput pointer_at(int x, int y) {
    RelayInput input;
    input.mouse_x = x;
    input.mouse_y = y;
    return input;
}

TEST(RelayInputPacer, TheChangeKeyCountsThePointerInEightPixelCells) {
    struct Case {
        int x;
        int y;
        int cell_x;
        int cell_y;
    };
    for (const Case c : {Case{0, 0, 0, 0}, Case{7, 15, 0, 1}, Case{8, 16, 1, 2},
                         Case{899, 699, 112, 87}, Case{-1, -8, -1, -1}, Case{-9, -16, -2, -2}}) {
        const RelayChangeKey key = relay_change_key(pointer_at(c.x, c.y));
        EXPECT_EQ(key.cell_x, c.cell_x) << c.x;
        EXPECT_EQ(key.cell_y, c.cell_y) << c.y;
    }
    RelayInput moving = pointer_at(100, 100);
    moving.left = true;
    EXPECT_NE(relay_change_key(moving), relay_change_key(pointer_at(100, 100)));
    EXPECT_EQ(relay_change_key(pointer_at(96, 103)), relay_change_key(pointer_at(103, 96)));
}

TEST(RelayInputPacer, HeldFireSendsEveryRound) {
    RelayInputPacer pacer;
    ScriptedSenders out;
    RelayInput firing = pointer_at(450, 350);
    firing.shoot = true;
    const auto sent = run_rounds(pacer, out, 1000, 30, [&](int) { return firing; });
    EXPECT_EQ(sent.size(), 30u);
    EXPECT_EQ(out.push_tries.size(), 30u);
    EXPECT_TRUE(out.rpc_tries.empty());
}

TEST(RelayInputPacer, APointerMovingInsideOneCellSendsNothingUntilTheHeartbeat) {
    RelayInputPacer pacer;
    ScriptedSenders out;
    // Rounds at 0, 33, ..., 330: the pointer wanders between 8 and 15 (cell 1) on both axes.
    const auto sent =
        run_rounds(pacer, out, 0, 11, [](int i) { return pointer_at(8 + i % 8, 15 - i % 8); });
    // The first round sends (nothing was sent before); the next send is the first round at
    // least 250 ms later: 264 (8 rounds of 33 ms).
    EXPECT_EQ(sent, (std::vector<std::int64_t>{0, 8 * ROUND}));
    // Into the next cell: sent at once.
    out.now = 11 * ROUND;
    EXPECT_EQ(pacer.round(pointer_at(16, 15), out.now, out.senders()), RelaySend::Push);
}

TEST(RelayInputPacer, WithNothingChangingOneHeartbeatGoesOutEveryQuarterSecond) {
    RelayInputPacer pacer;
    ScriptedSenders out;
    const auto sent = run_rounds(pacer, out, 5000, 31, [](int) { return pointer_at(450, 350); });
    EXPECT_EQ(sent, (std::vector<std::int64_t>{5000, 5000 + 8 * ROUND, 5000 + 16 * ROUND,
                                               5000 + 24 * ROUND}));
}

TEST(RelayInputPacer, AChangedKeyOrButtonSendsAtOnce) {
    RelayInputPacer pacer;
    ScriptedSenders out;
    EXPECT_EQ(pacer.round(pointer_at(450, 350), 0, out.senders()), RelaySend::Push);
    RelayInput input = pointer_at(450, 350);
    input.up = true;
    EXPECT_EQ(pacer.round(input, ROUND, out.senders()), RelaySend::Push);
    EXPECT_EQ(pacer.round(input, 2 * ROUND, out.senders()), RelaySend::None);
    input.up = false;
    EXPECT_EQ(pacer.round(input, 3 * ROUND, out.senders()), RelaySend::Push);
}

TEST(RelayInputPacer, WithoutThePushConnectionTheFallbackGoesOutAtMostEveryThreeQuartersOfASecond) {
    for (const bool rpc_works : {true, false}) {
        RelayInputPacer pacer;
        ScriptedSenders out;
        out.push_works = false;
        out.rpc_works = rpc_works;
        // Fire held: every round wants to send, for two seconds.
        RelayInput firing = pointer_at(450, 350);
        firing.shoot = true;
        const auto sent = run_rounds(pacer, out, 0, 61, [&](int) { return firing; });
        // The push way is tried each round; the fallback at 0, then at the first round at
        // least 750 ms after the last one (23 rounds of 33 ms = 759), whether or not it worked.
        EXPECT_EQ(out.push_tries.size(), 61u) << rpc_works;
        const std::vector<std::int64_t> fallbacks{0, 23 * ROUND, 46 * ROUND};
        EXPECT_EQ(out.rpc_tries, fallbacks) << rpc_works;
        EXPECT_EQ(sent, rpc_works ? fallbacks : std::vector<std::int64_t>{}) << rpc_works;
    }
}

TEST(RelayInputPacer, OnlyASendThatWorkedBecomesTheLastOneSent) {
    // Nothing went out: the next round sends the same input again as soon as a way is open.
    RelayInputPacer lost;
    ScriptedSenders out;
    out.push_works = false;
    out.rpc_works = false;
    EXPECT_EQ(lost.round(pointer_at(450, 350), 0, out.senders()), RelaySend::None);
    out.push_works = true;
    EXPECT_EQ(lost.round(pointer_at(450, 350), ROUND, out.senders()), RelaySend::Push);

    // The fallback took it: the same input waits for the heartbeat.
    RelayInputPacer fallback;
    ScriptedSenders rpc_only;
    rpc_only.push_works = false;
    EXPECT_EQ(fallback.round(pointer_at(450, 350), 0, rpc_only.senders()), RelaySend::Rpc);
    rpc_only.push_works = true;
    EXPECT_EQ(fallback.round(pointer_at(450, 350), ROUND, rpc_only.senders()), RelaySend::None);
    EXPECT_EQ(fallback.round(pointer_at(450, 350), RELAY_INPUT_HEARTBEAT_MS, rpc_only.senders()),
              RelaySend::Push);
}

}  // namespace
}  // namespace kelvaro
