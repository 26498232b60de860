/*
 * Checks two rules of the game window: which framebuffer-acceleration hint is in force after
 * opening it, and the smallest size a resize may give. Hints and environment variables belong to
 * the whole process, so the helper sets both to a known state before each opening and clears them
 * afterwards.
 */
#include "core/display_helpers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace kelvaro {
namespace {

// The framebuffer-acceleration choice as SDL will read it, after opening a window with
// nothing, an environment value or an earlier hint of the program's own in place.
std::string hint_after_opening(const char* environment, const char* earlier_hint) {
    // The hint and the variable have to be in place before the window opens, since that is when
    // the choice is made.
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (environment != nullptr) {
        setenv("SDL_FRAMEBUFFER_ACCELERATION", environment, 1);
    } else {
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }
    if (earlier_hint != nullptr) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, earlier_hint);
    }
    Display display;
    EXPECT_TRUE(initialize_display(display, 900, 700, false, "display"));
    const char* value = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    // Copied now because SDL owns the text, and the reset below may release it.
    std::string result = value != nullptr ? value : "(unset)";
    close_display(display);
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return result;
}

// The program's own "0" is used only if neither the environment nor an earlier hint has spoken;
// other values pass through unchanged.
TEST(Display, PrefersTheNativeFramebufferUnlessToldOtherwise) {
    struct Case {
        const char* environment;
        const char* earlier_hint;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "0"},
        {"1", nullptr, "1"},
        {"opengl", nullptr, "opengl"},
        {nullptr, "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("environment ") + (c.environment ? c.environment : "-") +
                     ", hint " + (c.earlier_hint ? c.earlier_hint : "-"));
        EXPECT_EQ(hint_after_opening(c.environment, c.earlier_hint), c.expected);
    }
}

// The minimum of 800x600 holds for each side on its own: 1000x500 becomes 1000x600, keeping its
// width.
TEST(Display, ResizedWindowKeepsTheMinimumSize) {
    Display display;
    ASSERT_TRUE(initialize_display(display, 900, 700, false, "display"));
    for (const auto& [w, h, want_w, want_h] :
         {std::array{1280, 800, 1280, 800}, std::array{640, 480, 800, 600},
          std::array{1000, 500, 1000, 600}}) {
        ASSERT_TRUE(resize_display(display, w, h));
        EXPECT_EQ(display.width, want_w) << w << "x" << h;
        EXPECT_EQ(display.height, want_h) << w << "x" << h;
        EXPECT_EQ(display.screen->w, want_w);
    }
    close_display(display);
}

}  // namespace
}  // namespace kelvaro
