/*
 * Runs the sound and music helpers on SDL_mixer, first with a device open and the real asset files
 * loaded, then with no device at all. The fixture opens, loads and closes for each test, and
 * volumes are read back from the mixer, so the checks see what was really applied. In the silent
 * case loading only logs, and the later calls must cope with empty sounds.
 */
#include "platform/audio_helpers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/client_logging.h"

namespace kelvaro {
namespace {

// KELVARO_SOURCE_DIR must be set: getenv returns null otherwise, and a path cannot be built from
// that.
std::filesystem::path assets() {
    return std::filesystem::path(std::getenv("KELVARO_SOURCE_DIR")) / "assets";
}

// A volume of -1 asks the mixer for the current value without changing it.
int chunk_volume(const AudioState& audio, const char* name) {
    return Mix_VolumeChunk(audio.sounds.at(name).get(), -1);
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before open_audio, which picks the driver. The 0 keeps a driver already set in
        // the environment.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_TRUE(open_audio(audio));
        audio.sounds = load_sounds(sound_paths(), assets());
        for (const auto& [name, sound] : audio.sounds) {
            ASSERT_TRUE(sound) << name;
        }
        ASSERT_TRUE(load_music(audio, assets() / BACKGROUND_TRACK, 0.5));
    }
    // GoogleTest calls this even when an assertion in SetUp has failed, so close_audio may meet a
    // half-filled state.
    void TearDown() override { close_audio(audio); }
    AudioState audio;
};

// Volumes are fractions of 128 and are cut, not rounded: 0.25 gives 32, and 0.1 gives 12.8 and so
// 12.
TEST_F(AudioTest, VolumesGoWhereTheMappingSays) {
    EXPECT_EQ(Mix_VolumeMusic(-1), mixer_volume(0.5));        // the master volume at start-up
    EXPECT_EQ(chunk_volume(audio, "shoot"), MIX_MAX_VOLUME);  // nothing applied yet
    apply_audio_volumes_to_sounds(
        audio, Json{{"music", 0.25}, {"effects", 0.5}, {"explosion", 0.1}, {"ui", 1.0}});
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    EXPECT_EQ(chunk_volume(audio, "shoot"), 64);
    EXPECT_EQ(chunk_volume(audio, "game_over"), 12);  // the explosion setting lands here
    EXPECT_EQ(chunk_volume(audio, "click"), 128);
    EXPECT_EQ(chunk_volume(audio, "explosion"), MIX_MAX_VOLUME);  // never given a volume
}

TEST_F(AudioTest, MissingKeysAndMissingAudioMapUseDefaults) {
    apply_audio_volumes_to_sounds(audio, Json{{"effects", 0.0}});
    EXPECT_EQ(chunk_volume(audio, "shoot"), 0);
    EXPECT_EQ(chunk_volume(audio, "click"), mixer_volume(0.6));
    // Settings without an audio map bring back the whole default set, including the effects volume
    // that was 0 a moment ago.
    apply_audio_volumes(audio, Json{{"controls", Json::object()}});
    EXPECT_EQ(audio.audio_volumes, DEFAULT_AUDIO_VOLUMES());
    EXPECT_EQ(Mix_VolumeMusic(-1), mixer_volume(0.7));
    EXPECT_EQ(chunk_volume(audio, "shoot"), mixer_volume(0.8));
    EXPECT_EQ(chunk_volume(audio, "game_over"), mixer_volume(0.8));
    apply_audio_volumes(audio, Json{{"audio", {{"music", 0.1}}}});
    // The stored map is replaced, not merged with the defaults: only music is left in it.
    EXPECT_EQ(audio.audio_volumes, (Json{{"music", 0.1}}));
}

TEST_F(AudioTest, TrackLoopsAndStops) {
    play_music_looping(audio);
    EXPECT_TRUE(audio.music_playing);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    stop_music(audio);
    EXPECT_FALSE(audio.music_playing);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    play_sound(audio, "shoot");
    // An unknown name is ignored.
    play_sound(audio, "no_such_sound");
}

TEST(AudioSilent, WithoutADeviceNothingLoadsAndNothingFails) {
    AudioState audio;  // never opened
    // The log is shared by the process and may already hold lines from other tests, so only those
    // from this index on are counted.
    const auto before = get_recent_logs(0).size();
    audio.sounds = load_sounds(sound_paths(), assets());
    EXPECT_FALSE(load_music(audio, assets() / BACKGROUND_TRACK, 0.5));
    for (const auto& [name, sound] : audio.sounds) {
        EXPECT_FALSE(sound) << name;
    }
    // One record per file; a sound's is an error record with its trace on the next lines.
    const auto lines = get_recent_logs(0);
    int sound_errors = 0;
    int music_records = 0;
    for (std::size_t i = before; i < lines.size(); ++i) {
        if (lines[i].find("[ERROR] Failed to load sound ") != std::string::npos) {
            ++sound_errors;
            // Stops the test before the next line is read past the end of the list.
            ASSERT_LT(i + 1, lines.size());
            EXPECT_NE(lines[i + 1].find("Trace"), std::string::npos) << lines[i + 1];
        }
        music_records += lines[i].find("Failed to load music ") != std::string::npos;
    }
    EXPECT_EQ(sound_errors, 4);
    EXPECT_EQ(music_records, 1);
    // From here on every sound is empty and no music is loaded; each call has to return without
    // touching the mixer's missing device.
    apply_audio_volumes(audio, Json::object());
    play_sound(audio, "shoot");
    play_music_looping(audio);
    stop_music(audio);
    set_music_volume(audio, 0.3);
    close_audio(audio);
}

TEST(AudioSilent, MixerVolumeClamps) {
    EXPECT_EQ(mixer_volume(-1.0), 0);
    EXPECT_EQ(mixer_volume(2.0), 128);
    EXPECT_EQ(mixer_volume(0.5), 64);
}

}  // namespace
}  // namespace kelvaro
