/*
 * Runs the game's sound through SDL_mixer, with all state kept in AudioState. open_audio comes
 * before loading, since the mixer converts sounds to the format of the opened device. Without a
 * device, playing and setting the music volume do nothing, so the game runs silent. Volumes arrive
 * as fractions from the settings and pass through mixer_volume before they reach the mixer.
 */
#include "platform/audio_helpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <SDL.h>

#include "platform/client_logging.h"

namespace kelvaro {

const std::map<std::string, std::string>& sound_paths() {
    static const std::map<std::string, std::string> PATHS{
        {"shoot", "sounds/shoot.wav"},
        {"explosion", "sounds/explosion.wav"},
        {"game_over", "sounds/game_over.wav"},
        {"click", "sounds/menu_click.wav"},
    };
    return PATHS;
}

// Also the list of valid keys for volume_of, whose fallback uses at() and throws for a key not in
// here.
const Json& DEFAULT_AUDIO_VOLUMES() {
    static const Json VOLUMES{{"music", 0.7}, {"effects", 0.8}, {"explosion", 0.8}, {"ui", 0.6}};
    return VOLUMES;
}

// Maps 0 to 1 onto the mixer's 0 to 128 and cuts the fraction: 0.7 gives 89, 1.5 gives 128 and -1
// gives 0. NaN and infinity become silence first, because clamp passes NaN through and converting
// it to int is undefined.
int mixer_volume(double fraction) {
    if (!std::isfinite(fraction)) {
        fraction = 0.0;
    }
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * MIX_MAX_VOLUME);
}

bool open_audio(AudioState& audio) {
    // The mixer counts its opens and close_audio closes once, so a repeated call must not open it
    // again.
    if (audio.device_open) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_warning(std::string("No audio device, running silent: ") + SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log_warning(std::string("No audio device, running silent: ") + Mix_GetError());
        // Undoes the subsystem start above, after the mixer's error text has been logged.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    audio.device_open = true;
    return true;
}

void close_audio(AudioState& audio) {
    if (audio.device_open) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
    }
    // Sounds and music are released while the mixer is still open, and only after playback has
    // been halted.
    audio.sounds.clear();
    audio.music.reset();
    audio.music_playing = false;
    if (audio.device_open) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio.device_open = false;
    }
}

// A failed load is logged and gives null. load_sounds keeps that null under the sound's name, and
// the functions using the table test for it, so one bad file silences one sound.
SoundPtr load_sound(const std::filesystem::path& path) {
    SoundPtr sound(Mix_LoadWAV(path.string().c_str()));
    if (!sound) {
        log_exception("Failed to load sound " + path.string(), std::runtime_error(Mix_GetError()));
    }
    return sound;
}

SoundTable load_sounds(const std::map<std::string, std::string>& paths,
                       const std::filesystem::path& base) {
    SoundTable table;
    for (const auto& [name, path] : paths) {
        table[name] = load_sound(base.empty() ? std::filesystem::path(path) : base / path);
    }
    return table;
}

bool load_music(AudioState& audio, const std::filesystem::path& path,
                std::optional<double> volume) {
    // The new file is loaded before reset releases the old music. A failed load therefore leaves
    // no music, not the previous track.
    audio.music.reset(audio.device_open ? Mix_LoadMUS(path.string().c_str()) : nullptr);
    if (!audio.music) {
        log_warning("Failed to load music " + path.string() + ": " +
                    (audio.device_open ? Mix_GetError() : "no audio device"));
        return false;
    }
    if (volume) {
        set_music_volume(audio, *volume);
    }
    return true;
}

namespace {

// Falls back key by key: with only "music" set to 0.5, "effects" still gives 0.8.
double volume_of(const Json& volumes, const char* key) {
    if (volumes.is_object()) {
        auto it = volumes.find(key);
        if (it != volumes.end() && it->is_number()) {
            return it->get<double>();
        }
    }
    return DEFAULT_AUDIO_VOLUMES().at(key).get<double>();
}

// The volume is stored in the loaded chunk itself, so it has to be applied again after sounds are
// reloaded.
void set_chunk_volume(AudioState& audio, std::string_view name, double volume) {
    auto it = audio.sounds.find(name);
    if (it != audio.sounds.end() && it->second) {
        Mix_VolumeChunk(it->second.get(), mixer_volume(volume));
    }
}

}  // namespace

void apply_audio_volumes_to_sounds(AudioState& audio, const Json& volumes) {
    set_music_volume(audio, volume_of(volumes, "music"));
    set_chunk_volume(audio, "shoot", volume_of(volumes, "effects"));
    // The game over sound follows the "explosion" setting.
    set_chunk_volume(audio, "game_over", volume_of(volumes, "explosion"));
    set_chunk_volume(audio, "click", volume_of(volumes, "ui"));
}

void apply_audio_volumes(AudioState& audio, const Json& settings_state) {
    Json volumes = DEFAULT_AUDIO_VOLUMES();
    if (settings_state.is_object() && settings_state.contains("audio") &&
        settings_state["audio"].is_object()) {
        // Replaces the defaults as a whole instead of merging them, so the stored volumes may lack
        // keys; volume_of fills the gaps when they are applied.
        volumes = settings_state["audio"];
    }
    audio.audio_volumes = volumes;
    apply_audio_volumes_to_sounds(audio, volumes);
}

void play_sound(AudioState& audio, std::string_view name) {
    if (!audio.device_open) {
        return;
    }
    auto it = audio.sounds.find(name);
    if (it != audio.sounds.end() && it->second) {
        // Channel -1 takes the first free one and 0 means no repeat. With all channels busy the
        // sound is dropped.
        Mix_PlayChannel(-1, it->second.get(), 0);
    }
}

void set_music_volume(AudioState& audio, double volume) {
    if (audio.device_open) {
        Mix_VolumeMusic(mixer_volume(volume));
    }
}

void play_music_looping(AudioState& audio) {
    // The flag keeps a repeated call from restarting the track. It is set only after a successful
    // start, so a failed one is tried again on the next call.
    if (!audio.device_open || !audio.music || audio.music_playing) {
        return;
    }
    if (Mix_PlayMusic(audio.music.get(), -1) == 0) {
        audio.music_playing = true;
    }
}

void stop_music(AudioState& audio) {
    if (audio.device_open && audio.music_playing) {
        Mix_HaltMusic();
    }
    audio.music_playing = false;
}

}  // namespace kelvaro
