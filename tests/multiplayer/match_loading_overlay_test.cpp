/*
 * Draws the match loading screen on a 900 by 700 offscreen surface and reads the result back, a
 * pixel for the veil and a text search for the labels. Each case builds a new Overlay, so nothing
 * drawn for one case is found in the next. The connecting and failed flags of the match choose the
 * status line, and the match start's data gives the host line.
 */
#include <gtest/gtest.h>

#include "core/client.h"
#include "gfx/surface.h"
#include "multiplayer/peer_match.h"
#include "multiplayer/peer_match_state.h"
#include "support/text_probe.h"

namespace kelvaro {
namespace {

// A client without a window drawing on an offscreen white surface.
struct Overlay {
    ManualClock clock{1000};
    Client client{clock, RandomEngine(1)};
    gfx::SurfacePtr window = gfx::make_opaque_surface(900, 700, Color(255, 255, 255));

    Overlay() {
        client.fonts = std::make_unique<UiFonts>();
        client.display.screen = window.get();
    }
    // window is declared after client and so destroyed before it; clearing the client's raw
    // pointer first keeps it from dangling.
    ~Overlay() { client.display.screen = nullptr; }

    // Searches the whole surface; the point found lets a test check where the label stands.
    std::optional<SDL_Point> text(const std::string& label, int size, Color color) {
        return test::find_text(window.get(), *client.fonts, label, size, false, color,
                               SDL_Rect{0, 0, 900, 700});
    }
};

TEST(MatchLoadingOverlay, VeilTitleAndTheStatusOfTheConnection) {
    struct Case {
        const char* name;
        bool connecting;
        bool failed;
        const char* status;
    };
    const Case cases[] = {
        {"connecting", true, false, "Connecting to host..."},
        {"failed", false, true, "Connection failed"},
        {"neither", false, false, "Preparing..."},
    };
    for (const auto& c : cases) {
        Overlay overlay;
        overlay.client.game.match.match_connecting = c.connecting;
        overlay.client.game.match.match_connect_failed = c.failed;
        // The veil leaves 10 * 180/255 + 255 * 75/255, about 82, in each channel.
        draw_match_loading(overlay.client);
        // (10, 10, 10) at alpha 180 over white.
        EXPECT_EQ(gfx::get_pixel(overlay.window.get(), 5, 5), Color(82, 82, 82)) << c.name;
        const auto title = overlay.text("Match Starting...", 28, Color(255, 255, 255));
        ASSERT_TRUE(title) << c.name;
        EXPECT_EQ(title->x, 450 - 120);
        const auto status = overlay.text(c.status, 20, Color(220, 220, 220));
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(status->x, 450 - 120);
        const auto failure = overlay.text("Failed to connect \u2014 returning to server list", 16,
                                          Color(240, 160, 160));
        // The line about going back belongs to the failed case and must be absent in the others.
        EXPECT_EQ(failure.has_value(), c.failed) << c.name;
        if (failure) {
            EXPECT_EQ(failure->x, 450 - 200);
        }
    }
}

TEST(MatchLoadingOverlay, TheHostLineOfTheMatchStart) {
    struct Case {
        Json info;
        const char* line;
    };
    const Case cases[] = {
        {Json{{"host", "10.1.2.3"}, {"port", 4567}}, "Host: 10.1.2.3:4567"},
        {Json{{"port", 4567}}, "Host: (not provided)"},
    };
    for (const auto& c : cases) {
        Overlay overlay;
        // A start without a host shows as not provided even though it names a port.
        overlay.client.peer->match_start_info.set(c.info);
        overlay.client.game.match.match_connecting = true;
        draw_match_loading(overlay.client);
        const auto line = overlay.text(c.line, 16, Color(200, 200, 200));
        ASSERT_TRUE(line) << c.line;
        EXPECT_EQ(line->x, 450 - 120);
    }
    // With no match start data there is no host line, not even the placeholder.
    Overlay without_info;
    draw_match_loading(without_info.client);
    EXPECT_FALSE(without_info.text("Host: (not provided)", 16, Color(200, 200, 200)));
}

}  // namespace
}  // namespace kelvaro
