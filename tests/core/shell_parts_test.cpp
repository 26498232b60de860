/*
 * Checks the pieces around the game loop: moving the local player, reading bound keys, repeating
 * held keys, capping the frame rate and running named background threads. The movement, key and
 * frame tests pass in positions and times, so they do not depend on real time. The thread tests
 * start real threads and read the shared flags only after scope exit or a join.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/background_threads.h"
#include "core/frame_clock.h"
#include "core/key_repeat.h"
#include "core/local_movement.h"

namespace kelvaro {
namespace {

constexpr int W = 900;
constexpr int H = 700;

LocalInputState input(bool left, bool right, bool up, bool down) {
    return LocalInputState{left, right, up, down, false};
}

// Each axis moves on its own by 5 px, so a diagonal step changes both by 5. A step into scenery is
// dropped whole: the player's right side is at 132, the wall begins at 133, and the 1 px gap
// stays. Steps past an edge are clamped instead, as 3 - 5 = -2 becomes 0.
TEST(LocalMovement, StepsEdgesAndScenery) {
    struct Case {
        const char* name;
        IntRect start;
        LocalInputState in;
        std::vector<IntRect> scenery;
        IntRect expected;
    } cases[] = {
        {"right", {100, 200, 32, 32}, input(false, true, false, false), {}, {105, 200, 32, 32}},
        {"left and right cancel",
         {100, 200, 32, 32},
         input(true, true, false, false),
         {},
         {100, 200, 32, 32}},
        {"diagonal", {100, 200, 32, 32}, input(true, false, true, false), {}, {95, 195, 32, 32}},
        // Pressed against a wall on the right while going down-right: slides down.
        {"slides along a wall",
         {100, 200, 32, 32},
         input(false, true, false, true),
         {{133, 0, 50, 700}},
         {100, 205, 32, 32}},
        {"blocked both ways",
         {100, 200, 32, 32},
         input(false, true, false, true),
         {{133, 0, 50, 700}, {0, 233, 900, 10}},
         {100, 200, 32, 32}},
        // At an edge no step is taken; a step past it is clamped back.
        {"left edge", {0, 200, 32, 32}, input(true, false, false, false), {}, {0, 200, 32, 32}},
        {"near left edge",
         {3, 200, 32, 32},
         input(true, false, false, false),
         {},
         {0, 200, 32, 32}},
        {"top bar", {100, 62, 32, 32}, input(false, false, true, false), {}, {100, 60, 32, 32}},
        {"bottom bar",
         {100, 582, 32, 32},
         input(false, false, false, true),
         {},
         {100, 584, 32, 32}},
        {"right edge",
         {868, 200, 32, 32},
         input(false, true, false, false),
         {},
         {868, 200, 32, 32}},
    };
    for (const auto& c : cases) {
        IntRect player = c.start;
        move_local_player(player, c.in, c.scenery, 5, W, H);
        EXPECT_EQ(player, c.expected) << c.name;
    }
}

// W works as up without a p1_up entry, so a missing binding falls back to a default key. In the
// second half Space is no longer held, and the shot comes from the last argument.
TEST(LocalMovement, InputFromBindings) {
    Controls controls{{"p1_left", SDLK_a}, {"p1_right", SDLK_d}, {"p1_shoot", SDLK_SPACE}};
    std::set<SDL_Keycode> held{SDLK_w, SDLK_SPACE};
    auto down = [&](SDL_Keycode k) { return held.contains(k); };
    EXPECT_EQ(read_local_input(controls, down, false),
              (LocalInputState{false, false, true, false, true}));
    held = {SDLK_UP};
    controls["p1_up"] = SDLK_UP;
    EXPECT_EQ(read_local_input(controls, down, true),
              (LocalInputState{false, false, true, false, true}));
}

SDL_Event key_event(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// Copies at most one byte less than the buffer holds; strncpy pads that span with zeros, so
// shorter text is terminated.
SDL_Event text_event(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

// The result of filter says whether an event may pass, while due returns the repeats owed up to
// the given time. Pressed at 1000, the key first repeats at 1400. A late call catches up: by 1505
// three more repeats, each a key press plus its text, make six events.
TEST(KeyRepeat, RepeatsAfter400ThenEvery35) {
    KeyRepeat repeat;
    EXPECT_TRUE(repeat.filter(key_event(SDL_KEYDOWN, SDLK_x), 1000));
    EXPECT_TRUE(repeat.filter(text_event("x"), 1000));
    EXPECT_TRUE(repeat.due(1399).empty());
    auto first = repeat.due(1400);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].type, static_cast<Uint32>(SDL_KEYDOWN));
    EXPECT_EQ(first[0].key.repeat, 1);
    EXPECT_EQ(first[0].key.keysym.sym, SDLK_x);
    EXPECT_STREQ(first[1].text.text, "x");
    EXPECT_TRUE(repeat.due(1434).empty());
    EXPECT_EQ(repeat.due(1505).size(), 6u);  // 1435, 1470, 1505
    // The system's own repeats and their text are dropped.
    EXPECT_FALSE(repeat.filter(key_event(SDL_KEYDOWN, SDLK_x, 1), 1506));
    EXPECT_FALSE(repeat.filter(text_event("x"), 1506));
    EXPECT_TRUE(repeat.filter(key_event(SDL_KEYUP, SDLK_x), 1510));
    EXPECT_TRUE(repeat.due(5000).empty());
}

// Backspace brings no text, so its repeat is a single event. The new key starts its own wait,
// making its first repeat due at 410 + 400 = 810.
TEST(KeyRepeat, KeysWithoutTextRepeatAloneAndANewKeyTakesOver) {
    KeyRepeat repeat;
    repeat.filter(key_event(SDL_KEYDOWN, SDLK_BACKSPACE), 0);
    EXPECT_EQ(repeat.due(400).size(), 1u);
    repeat.filter(key_event(SDL_KEYDOWN, SDLK_a), 410);
    repeat.filter(key_event(SDL_KEYUP, SDLK_BACKSPACE), 420);  // the other key goes on
    auto events = repeat.due(810);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.keysym.sym, SDLK_a);
}

// Dropping a system repeat also drops the text right behind it, but the key release in between
// breaks that link. The editing event likewise separates Space from the text at 12, so the repeat
// at 410 is a lone key press.
TEST(KeyRepeat, OnlyTheTextRightAfterAKeyDownBelongsToIt) {
    KeyRepeat repeat;
    // A system repeat of a key that types nothing, then an input method's commit: kept.
    EXPECT_FALSE(repeat.filter(key_event(SDL_KEYDOWN, SDLK_LSHIFT, 1), 0));
    EXPECT_TRUE(repeat.filter(key_event(SDL_KEYUP, SDLK_LSHIFT), 5));
    EXPECT_TRUE(repeat.filter(text_event("你好"), 6));
    // A held key with no text of its own does not repeat text that arrives later.
    EXPECT_TRUE(repeat.filter(key_event(SDL_KEYDOWN, SDLK_SPACE), 10));
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    EXPECT_TRUE(repeat.filter(editing, 11));
    EXPECT_TRUE(repeat.filter(text_event("日本"), 12));
    const auto events = repeat.due(410);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, static_cast<Uint32>(SDL_KEYDOWN));
}

TEST(FrameClock, CapsAtSixtyPerSecond) {
    ManualClock clock(0);
    FrameClock frames(60);
    // Six hundred frames at 60 per second take 10 s. A fixed 16 ms frame would end at 9600 and a
    // 17 ms one at 10200, so fractions must carry over. The 3 ms of work counts as part of the
    // frame.
    for (int i = 0; i < 600; ++i) {
        clock.advance_ms(3);  // the pass's own work
        frames.tick(clock);
    }
    EXPECT_NEAR(static_cast<double>(clock.ticks_ms()), 10'000.0, 20.0);
    // A slow pass is not followed by a burst.
    clock.advance_ms(500);
    const auto before = clock.ticks_ms();
    // The 500 ms delay is worth 30 frames, yet these two ticks must take at least 16 ms together,
    // so lost frames are not caught up.
    frames.tick(clock);
    frames.tick(clock);
    EXPECT_GE(clock.ticks_ms() - before, 16u);
}

TEST(BackgroundThreads, StartOnceAndStopOnExit) {
    std::atomic<int> runs{0};
    std::atomic<bool> stopped{false};
    {
        // Leaving this block destroys the object, which must ask the bodies to stop and wait for
        // them. The flags are declared outside so that they outlive the threads using them.
        BackgroundThreads threads;
        auto body = [&](std::stop_token stop) {
            ++runs;
            while (!stop.stop_requested()) {
                std::this_thread::yield();
            }
            stopped = true;
        };
        EXPECT_TRUE(threads.start_once("ping", "Failed to start network ping thread", body));
        EXPECT_FALSE(threads.start_once("ping", "Failed to start network ping thread", body));
        EXPECT_TRUE(threads.started("ping"));
        EXPECT_TRUE(threads.start_once("boom", "x", [](std::stop_token) {
            throw std::runtime_error("thread body failed");  // logged, never escapes
        }));
    }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(stopped.load());
}

TEST(BackgroundThreads, SleepEndsAtAStopRequest) {
    // A default stop_token can receive no request, so the sleep runs its full time and gives
    // false; true means it was cut short.
    EXPECT_FALSE(sleep_unless_stopped(std::stop_token{}, std::chrono::milliseconds(1)));
    std::atomic<bool> stopped{false};
    // An hour-long sleep: the join below returns only because the stop request wakes it.
    std::jthread sleeper([&stopped](std::stop_token stop) {
        stopped = sleep_unless_stopped(stop, std::chrono::hours(1));
    });
    // The request may arrive before the thread has begun to sleep, and it must end the sleep then
    // too.
    sleeper.request_stop();
    sleeper.join();
    EXPECT_TRUE(stopped.load());
}

}  // namespace
}  // namespace kelvaro
