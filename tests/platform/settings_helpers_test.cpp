/*
 * Follows the player's settings from the account file to the values used at run time. Loading
 * returns the file's JSON or the defaults, the start-up reader turns that into typed values, and
 * normalizing fills the gaps in the settings map that the key bindings are then built from.
 * Missing entries are mostly filled in memory and not written back; the file is written on first
 * start and when display preferences are saved. Key names go through two lookups, of which the
 * start-up one knows fewer names.
 */
#include "platform/settings_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/client_logging.h"
#include "platform/startup_config.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(ConfigFile, FirstStartCreatesTheSixDefaultKeys) {
    TempDir dir;
    const auto path = dir / "settings/account.json";
    // Neither the file nor its folder exists yet, so this call creates both and returns what it
    // wrote.
    const Json config = load_or_create_config(path);
    EXPECT_EQ(config, default_config());
    EXPECT_EQ(read_file(path),
              "{\n"
              "    \"nickname\": \"Player\",\n"
              "    \"color\": \"blue\",\n"
              "    \"volume\": 0.5,\n"
              "    \"display\": {\n"
              "        \"start_fullscreen\": true\n"
              "    },\n"
              "    \"controls\": {\n"
              "        \"p1_left\": \"a\",\n"
              "        \"p1_right\": \"d\",\n"
              "        \"p1_shoot\": \"space\"\n"
              "    },\n"
              "    \"progress\": {\n"
              "        \"score\": 0,\n"
              "        \"level\": 1\n"
              "    }\n"
              "}");
    const StartupConfig startup = read_startup_config(config);
    EXPECT_TRUE(startup.start_fullscreen);
    // The file lists three controls only. The up key is added while reading, with w as its
    // default.
    EXPECT_EQ(startup.controls.at("p1_up"), SDLK_w);
}

TEST(ConfigFile, ExistingFileIsReturnedAsReadWithDefaultsOnlyInMemory) {
    TempDir dir;
    const auto path = dir / "account.json";
    write_file(path, R"({"color": "red"})");
    const Json config = load_or_create_config(path);
    EXPECT_EQ(config, Json({{"color", "red"}}));
    // The compact text has no indentation, so any rewrite by the store would show up here.
    EXPECT_EQ(read_file(path), R"({"color": "red"})");

    const StartupConfig startup = read_startup_config(config);
    EXPECT_EQ(startup.color, "red");
    EXPECT_TRUE(startup.start_fullscreen);
    EXPECT_EQ(startup.volume, 0.5);
    EXPECT_EQ(startup.progress.score, 0);
    EXPECT_EQ(startup.progress.level, 1);
    // An absent weapon list still gives the Pistol, so the player never starts with an empty one.
    EXPECT_EQ(startup.progress.owned_weapons, std::vector<std::string>{"Pistol"});
    EXPECT_FALSE(startup.progress.equipped_hat.has_value());
    EXPECT_EQ(startup.settings_state, default_settings_state(0.5));
    EXPECT_EQ(startup.settings_state["display"],
              (Json{{"show_fps", true}, {"show_net", true}, {"start_fullscreen", true}}));
}

TEST(ConfigFile, NonObjectOrBrokenFileGivesDefaultsWithoutRewriting) {
    TempDir dir;
    for (const char* content : {"[1, 2]", "{broken"}) {
        write_file(dir / "account.json", content);
        EXPECT_EQ(load_or_create_config(dir / "account.json"), default_config());
        // The unusable content stays on disk, so a player can still repair the file by hand.
        EXPECT_EQ(read_file(dir / "account.json"), content);
    }
}

TEST(ConfigFile, StartupReadsProgressAndTreatsWrongTypesAsMissing) {
    const Json config = {
        {"volume", "loud"},
        {"display", {{"start_fullscreen", false}}},
        {"controls", {{"p1_left", "LEFT"}, {"p1_right", "j"}, {"p1_shoot", " Space "}}},
        {"progress",
         {{"score", 1200},
          {"level", "9"},
          {"owned_weapons", {"Pistol", "Rifle", 7}},
          {"ammo_reserve", {{"Rifle", 40}, {"SMG", "lots"}}},
          {"equipped_hat", "crown"}}}};
    const StartupConfig startup = read_startup_config(config);
    // The text "loud" is no number, so the volume falls back to 0.5 as if the key were absent. The
    // level "9" becomes 1 in the same way.
    EXPECT_EQ(startup.volume, 0.5);
    EXPECT_FALSE(startup.start_fullscreen);
    EXPECT_EQ(startup.settings_state["display"]["start_fullscreen"], false) << "the file's choice";
    EXPECT_EQ(startup.controls.at("p1_left"), SDLK_LEFT);
    // A name that is present but unknown gives the a key, not the action's own default d. Only an
    // absent entry, such as p1_down below, gets its default.
    EXPECT_EQ(startup.controls.at("p1_right"), SDLK_a) << "outside the nine start-up names";
    // Blanks around the name and its case are ignored, so " Space " still means the space bar.
    EXPECT_EQ(startup.controls.at("p1_shoot"), SDLK_SPACE);
    EXPECT_EQ(startup.controls.at("p1_down"), SDLK_s);
    EXPECT_EQ(startup.progress.score, 1200);
    EXPECT_EQ(startup.progress.level, 1);
    // Lists and maps are filtered entry by entry: the number 7 and the SMG's text are dropped, and
    // the valid neighbours stay.
    EXPECT_EQ(startup.progress.owned_weapons, (std::vector<std::string>{"Pistol", "Rifle"}));
    EXPECT_EQ(startup.progress.ammo_reserve, (std::map<std::string, std::int64_t>{{"Rifle", 40}}));
    EXPECT_EQ(startup.progress.equipped_hat, "crown");
}

TEST(KeyNames, LookupUsesTheVocabularyAndFallsBackToA) {
    // Each name has two expected keys: `key` for the full vocabulary and `startup_key` for the
    // smaller start-up set. "j" is in the first only, so the start-up lookup gives a.
    const struct {
        const char* name;
        SDL_Keycode key;
        SDL_Keycode startup_key;
    } cases[] = {
        {"j", SDLK_j, SDLK_a},
        {" J ", SDLK_j, SDLK_a},
        {"space", SDLK_SPACE, SDLK_SPACE},
        {"LShift", SDLK_LSHIFT, SDLK_a},
        {"rctrl", SDLK_RCTRL, SDLK_a},
        {"Up", SDLK_UP, SDLK_UP},
        {"w", SDLK_w, SDLK_w},
        {"1", SDLK_a, SDLK_a},
        {"f5", SDLK_a, SDLK_a},
        {"", SDLK_a, SDLK_a},
        {"return", SDLK_a, SDLK_a},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
        EXPECT_EQ(safe_key(c.name), c.startup_key) << c.name;
    }
    // The 26 letters plus nine named keys make 35 entries. Digits, function keys and "return" are
    // not among them.
    EXPECT_EQ(KEY_NAME_TO_KEY.size(), 26u + 9u);
    // The fallback a is only a default argument, and a caller can pass another key.
    EXPECT_EQ(key_from_name("nope", SDLK_q), SDLK_q);
}

TEST(SettingsState, NormalizeCompletesWithoutChangingExistingEntries) {
    const Json config = {{"volume", 0.25}, {"display", {{"start_fullscreen", false}}}};
    Json state = {{"controls", {{"p1_left", "j"}, {"weapon_4", "f"}}},
                  {"audio", {{"music", 0.1}}},
                  {"profile", {{"about", "hi"}, {"extra", 3}}}};
    // Values are taken in order: the map's own entry, then the file's for volume and
    // start_fullscreen, then the default. Unknown entries, such as weapon_4 and extra, are carried
    // along.
    const Json out = normalize_settings_state(state, config, Json::object());
    EXPECT_EQ(out["volume"], 0.25) << "the file's volume when the map has none";
    EXPECT_EQ(out["controls"]["p1_left"], "j");
    EXPECT_EQ(out["controls"]["weapon_4"], "f");
    EXPECT_EQ(out["controls"]["p1_right"], "d");
    EXPECT_EQ(out["controls"]["weapon_3"], "3");
    // Normalizing leaves the up key out, and building the controls supplies it further down, so
    // the saved map need not contain it.
    EXPECT_FALSE(out["controls"].contains("p1_up"));
    EXPECT_EQ(out["audio"]["music"], 0.1);
    EXPECT_EQ(out["audio"]["ui"], 0.6);
    EXPECT_EQ(out["display"]["show_fps"], true);
    EXPECT_EQ(out["display"]["start_fullscreen"], false) << "from the file";
    EXPECT_EQ(out["profile"]["extra"], 3);
    EXPECT_EQ(out["privacy"]["friend_request_scope"], "everyone");

    Controls controls;
    build_controls_from_settings(out, controls);
    EXPECT_EQ(controls.at("p1_left"), SDLK_j);
    EXPECT_EQ(controls.at("weapon_1"), SDLK_a) << "digits are not in the vocabulary";
    EXPECT_EQ(controls.at("p1_up"), SDLK_w);
    EXPECT_EQ(controls.at("p1_down"), SDLK_s);
}

TEST(SettingsState, NormalizeVolumeAndShapes) {
    // The audio levels equal the defaults although both volumes are set, so the overall volume
    // does not feed into them.
    EXPECT_EQ(
        normalize_settings_state(Json({{"volume", 0.9}}), Json({{"volume", 0.1}}), Json())["audio"],
        default_settings_state()["audio"]);
    EXPECT_EQ(normalize_settings_state(Json({{"volume", 0.9}}), Json(), Json())["volume"], 0.9);
    // A list in place of the whole map counts as an empty map. A wrong type inside it is treated
    // differently: "controls" or "display" that is not an object throws.
    const Json from_list = normalize_settings_state(Json::array(), Json(), Json());
    EXPECT_EQ(from_list["volume"], 0.5);
    EXPECT_EQ(from_list["display"]["start_fullscreen"], true);
    EXPECT_THROW(normalize_settings_state(Json({{"controls", "j"}}), Json(), Json()),
                 std::invalid_argument);
    EXPECT_THROW(normalize_settings_state(Json({{"display", Json::array()}}), Json(), Json()),
                 std::invalid_argument);
}

TEST(SettingsState, ControlsKeepPresentUpAndDown) {
    Json state = default_settings_state();
    state["controls"]["p1_up"] = "up";
    // A number is no key name, but the entry is present, so it becomes a and not the s that a
    // missing down key gets.
    state["controls"]["p1_down"] = 5;
    // The old entry must disappear: building replaces the whole map instead of adding to it.
    Controls controls{{"stale", SDLK_z}};
    build_controls_from_settings(state, controls);
    EXPECT_EQ(controls.count("stale"), 0u);
    EXPECT_EQ(controls.at("p1_up"), SDLK_UP);
    EXPECT_EQ(controls.at("p1_down"), SDLK_a);
    EXPECT_EQ(controls.at("p1_shoot"), SDLK_SPACE);
}

TEST(DisplayPreferences, WritesTheDisplayMapOrKeepsTheOldOne) {
    TempDir dir;
    const auto path = dir / "account.json";
    Json config = default_config();
    ASSERT_TRUE(save_local_display_preferences(
        path, config, Json{{"show_fps", false}, {"show_net", true}, {"start_fullscreen", false}}));
    EXPECT_EQ(load_json(path, Json())["display"]["start_fullscreen"], false);
    // An empty map must not wipe the stored one. The default config has no show_fps, so the false
    // read back below can only come from the first save.
    ASSERT_TRUE(save_local_display_preferences(path, config, Json::object()));
    EXPECT_EQ(load_json(path, Json())["display"]["show_fps"], false);
    EXPECT_EQ(load_json(path, Json())["nickname"], "Player");

    // A regular file stands where the folder should be, so the save cannot succeed. The failure
    // comes back as false and a log line, not as an exception.
    write_file(dir / "blocker", "x");
    EXPECT_FALSE(save_local_display_preferences(dir / "blocker/account.json", config,
                                                Json{{"show_fps", true}}));
    EXPECT_THAT(
        get_recent_logs(0),
        ::testing::Contains(::testing::HasSubstr("Failed to save local display preferences")));
}

}  // namespace
}  // namespace kelvaro
