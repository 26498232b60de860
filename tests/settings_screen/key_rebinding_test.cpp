/*
 * Checks how a pressed key is stored for a control, when it is refused, and how bindings and other
 * settings are shown and edited. Settings live in one JSON value that the functions change in
 * place, so most tests start from fresh defaults and inspect that value afterwards. A rebind
 * either stores the new name or leaves the settings as they were with a message saying why. The
 * last test covers volume, display and privacy choices.
 */
#include "settings_screen/key_rebinding.h"

#include <gtest/gtest.h>

#include "platform/settings_helpers.h"
#include "settings_screen/settings_values.h"

namespace kelvaro {
namespace {

Json defaults() {
    return default_settings_state();
}

TEST(KeyRebinding, KeysAreStoredUnderTheNamesTheRunLooksUp) {
    const struct {
        const char* control;
        SDL_Keycode key;
        const char* stored;
        SDL_Keycode bound;  // what the run's bindings then hold (movement controls only)
    } cases[] = {
        {"p1_left", SDLK_j, "j", SDLK_j},
        {"p1_left", SDLK_LEFT, "left", SDLK_LEFT},
        {"p1_right", SDLK_LSHIFT, "lshift", SDLK_LSHIFT},
        {"p1_shoot", SDLK_RCTRL, "rctrl", SDLK_RCTRL},
        {"p1_shoot", SDLK_a, "a", SDLK_a},  // was Move Left's; Move Left moves first below
        {"weapon_1", SDLK_F5, "f5", 0},
        {"weapon_2", SDLK_KP_1, "keypad 1", 0},
        {"weapon_3", SDLK_q, "q", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control + std::string(" ") + c.stored);
        Json settings = defaults();
        // By default Move Left holds A, so Shoot would be refused. Moving it to J first frees the
        // key.
        if (std::string(c.stored) == "a") {
            settings["controls"]["p1_left"] = "j";
        }
        const RebindResult result = rebind_control(settings, c.control, c.key);
        ASSERT_TRUE(result.bound) << result.message;
        EXPECT_EQ(settings["controls"][c.control], c.stored);
        if (c.bound != 0) {
            // Reads the stored name back through the run's own lookup, so a name that is stored
            // but not understood there fails.
            EXPECT_EQ(build_controls_from_settings_state(settings).at(c.control), c.bound);
        }
    }
}

TEST(KeyRebinding, RefusedKeysChangeNothing) {
    const struct {
        const char* control;
        SDL_Keycode key;
        const char* message;
    } cases[] = {
        {"p1_left", SDLK_d, "D is already used by Move Right"},
        {"p1_left", SDLK_w, "W is already used by Move Up"},
        {"p1_shoot", SDLK_1, "1 cannot move or shoot"},
        {"weapon_1", SDLK_SPACE, "Space is already used by Shoot"},
        {"weapon_2", SDLK_5, "5 is already used by Weapon 5"},
        {"p1_left", SDLK_7, "7 cannot move or shoot"},
        {"p1_right", SDLK_F5, "F5 cannot move or shoot"},
        {"p1_left", SDLK_p, "P is kept for pausing"},
        {"weapon_1", SDLK_r, "R is kept for reloading"},
        {"weapon_1", SDLK_t, "T is kept for chat"},
        {"p1_shoot", SDLK_RETURN, "Return is kept for the command line"},
        {"weapon_3", SDLK_F2, "F2 is kept for the debug console"},
        {"p1_left", SDLK_ESCAPE, "Escape is kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Json settings = defaults();
        // A full copy, so that a change to any control or section shows up, not just to the one
        // being rebound.
        const Json before = settings;
        const RebindResult result = rebind_control(settings, c.control, c.key);
        EXPECT_FALSE(result.bound);
        // rfind with position 0 matches only at the start, so the table may hold just the
        // beginning of a longer message.
        EXPECT_EQ(result.message.rfind(c.message, 0), 0u) << result.message;
        EXPECT_EQ(settings, before);
    }
}

TEST(KeyRebinding, AControlMayKeepItsOwnKeyAndFreedKeysCanBeTaken) {
    Json settings = defaults();
    EXPECT_TRUE(rebind_control(settings, "p1_left", SDLK_a).bound);
    // A is refused while Move Left holds it and accepted two steps later, once Move Left has gone
    // to the left arrow.
    EXPECT_FALSE(rebind_control(settings, "p1_right", SDLK_a).bound);
    ASSERT_TRUE(rebind_control(settings, "p1_left", SDLK_LEFT).bound);
    EXPECT_TRUE(rebind_control(settings, "p1_right", SDLK_a).bound);
    // A weapon's name is SDL's; the movement control compares keys, not names.
    ASSERT_TRUE(rebind_control(settings, "weapon_1", SDLK_RSHIFT).bound);
    EXPECT_EQ(settings["controls"]["weapon_1"], "right shift");
    const RebindResult taken = rebind_control(settings, "p1_shoot", SDLK_RSHIFT);
    EXPECT_FALSE(taken.bound);
    EXPECT_EQ(taken.message, "Right Shift is already used by Weapon 1 (Pistol)");
}

TEST(KeyRebinding, KeyButtonLabels) {
    Json settings = defaults();
    EXPECT_EQ(bound_key_label(settings, "p1_shoot"), "SPACE");
    EXPECT_EQ(bound_key_label(settings, "weapon_1"), "1");
    // An empty name, a missing control and settings that are null all show the same "?".
    settings["controls"]["weapon_2"] = "";
    EXPECT_EQ(bound_key_label(settings, "weapon_2"), "?");
    settings["controls"].erase("weapon_3");
    EXPECT_EQ(bound_key_label(settings, "weapon_3"), "?");
    EXPECT_EQ(bound_key_label(Json(nullptr), "p1_left"), "?");
}

TEST(SettingsValues, DefaultsAndEdits) {
    // Starts from an empty object: the getters supply the defaults themselves, without any section
    // being present.
    Json settings = Json::object();
    EXPECT_EQ(audio_volume(settings, "music"), 0.5);
    EXPECT_TRUE(display_option(settings, "show_fps"));
    // Flipping from an absent value must store the opposite of the default, and leave the other
    // options alone.
    flip_display_option(settings, "show_fps");
    EXPECT_FALSE(display_option(settings, "show_fps"));
    EXPECT_TRUE(display_option(settings, "show_net"));

    // The track runs from x 380 to 630, so 505 is 125 / 250 = 0.5. Positions outside it are held
    // to 0 and 1.
    const SDL_Rect track{380, 230, 250, 20};
    EXPECT_EQ(volume_at(300, track), 0.0);
    EXPECT_EQ(volume_at(380 + 125, track), 0.5);
    EXPECT_EQ(volume_at(900, track), 1.0);

    // Adds the missing privacy section with its defaults, which the edits below rely on.
    ensure_profile_sections(settings);
    EXPECT_TRUE(friend_requests_enabled(settings));
    EXPECT_EQ(settings["privacy"]["friend_request_scope"], "everyone");
    flip_friend_requests(settings);
    switch_request_scope(settings);
    EXPECT_FALSE(friend_requests_enabled(settings));
    EXPECT_EQ(settings["privacy"]["friend_request_scope"], "friends_of_friends");
    // The scope has two values here, so a second switch returns to the first.
    switch_request_scope(settings);
    EXPECT_EQ(settings["privacy"]["friend_request_scope"], "everyone");
    // Existing choices are never reset.
    ensure_profile_sections(settings);
    EXPECT_FALSE(friend_requests_enabled(settings));
}

}  // namespace
}  // namespace kelvaro
