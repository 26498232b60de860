#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <SDL_mixer.h>

#include "platform/json_store.h"

namespace kelvaro {

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
struct MusicDeleter {
    void operator()(Mix_Music* music) const { Mix_FreeMusic(music); }
};
using SoundPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicDeleter>;

// Name -> loaded sound; a sound that failed to load is held as null and never played.
using SoundTable = std::map<std::string, SoundPtr, std::less<>>;

// The sounds the program plays, by name, relative to the working directory.
const std::map<std::string, std::string>& sound_paths();
inline constexpr const char* BACKGROUND_TRACK = "sounds/background.mp3";

// music 0.7, effects 0.8, explosion 0.8, ui 0.6.
const Json& DEFAULT_AUDIO_VOLUMES();

// The mixer, the loaded sounds and the track. Without a working audio device nothing
// loads and every operation does nothing: the game runs silent.
struct AudioState {
    bool device_open = false;
    SoundTable sounds;
    MusicPtr music;
    Json audio_volumes = DEFAULT_AUDIO_VOLUMES();
    bool music_playing = false;
};

// Opens the audio device; logs and returns false when there is none.
bool open_audio(AudioState& audio);
// Frees everything and closes the device.
void close_audio(AudioState& audio);

// The loaded sound, or null after logging "Failed to load sound {path}".
SoundPtr load_sound(const std::filesystem::path& path);
SoundTable load_sounds(const std::map<std::string, std::string>& paths,
                       const std::filesystem::path& base = {});

// Loads the track into the music channel without starting it; sets the music volume when
// given. Logs "Failed to load music {path}" and returns false on failure.
bool load_music(AudioState& audio, const std::filesystem::path& path, std::optional<double> volume);

// Music <- music, shoot <- effects, game_over <- explosion, click <- ui; a missing key takes
// the default. The explosion sound itself keeps full volume.
void apply_audio_volumes_to_sounds(AudioState& audio, const Json& volumes);

// Applies the `audio` map of the player's settings (the defaults when it has none) and
// remembers it.
void apply_audio_volumes(AudioState& audio, const Json& settings_state);

void play_sound(AudioState& audio, std::string_view name);
void set_music_volume(AudioState& audio, double volume);
// Starts the track looping unless it already plays.
void play_music_looping(AudioState& audio);
void stop_music(AudioState& audio);

// A 0..1 fraction as the mixer's 0..128 volume.
int mixer_volume(double fraction);

}  // namespace kelvaro
