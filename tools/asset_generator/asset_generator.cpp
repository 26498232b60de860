// Synthesises the game's sound effects, its background track and the window icon into an
// assets folder. The track is encoded to MP3 with the `lame` program.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "sound_synth.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvaro::tools;

// Pixels outside the surface are dropped. The pitch counts bytes and may exceed the width times
// four, so the row is found in bytes before the cast; that cast requires a format of four bytes
// per pixel.
void put_pixel(SDL_Surface* surface, int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a = 255) {
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h)
        return;
    auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
    reinterpret_cast<Uint32*>(row)[x] = SDL_MapRGBA(surface->format, r, g, b, a);
}

// A 64x64 pixel-art icon: the player's blue square with a gun barrel and a crosshair, on a
// dark rounded tile.
bool write_icon(const fs::path& path) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr)
        return false;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // How far the pixel lies outside the inner square from 8 to 55, or 0 within it. Only
            // corners have both parts: (0, 0) gives 64 + 64 = 128 and becomes transparent, while
            // (0, 8) gives just 64 and stays.
            const int dx = std::max({0, 8 - x, x - 55});
            const int dy = std::max({0, 8 - y, y - 55});
            if (dx * dx + dy * dy > 64) {
                put_pixel(icon, x, y, 0, 0, 0, 0);
                continue;
            }
            const bool grid = (x % 8 == 0) || (y % 8 == 0);
            put_pixel(icon, x, y, 24, grid ? 60 : 48, grid ? 40 : 32);
        }
    }
    for (int y = 22; y < 46; ++y) {
        for (int x = 14; x < 38; ++x) {
            const bool edge = x == 14 || x == 37 || y == 22 || y == 45;
            put_pixel(icon, x, y, edge ? 20 : 60, edge ? 50 : 130, edge ? 140 : 255);
        }
    }
    put_pixel(icon, 21, 29, 255, 255, 255);
    put_pixel(icon, 30, 29, 255, 255, 255);
    for (int x = 38; x < 48; ++x) {
        for (int y = 32; y < 36; ++y)
            put_pixel(icon, x, y, 90, 90, 100);
    }
    // Eleven pixels each way around (54, 16), the centre being painted twice.
    for (int i = -5; i <= 5; ++i) {
        put_pixel(icon, 54 + i, 16, 255, 80, 80);
        put_pixel(icon, 54, 16 + i, 255, 80, 80);
    }
    // SDL_image returns 0 on success. The result is kept first so that the surface is freed either
    // way.
    const bool saved = IMG_SavePNG(icon, path.string().c_str()) == 0;
    SDL_FreeSurface(icon);
    return saved;
}

bool write_track(const fs::path& mp3_path) {
    const fs::path wav_path = mp3_path.parent_path() / "background.tmp.wav";
    write_wav(wav_path, synth_background_track());
    const std::string command = "lame --quiet -m m -b 64 --resample 22.05 '" + wav_path.string() +
                                "' '" + mp3_path.string() + "'";
    // The status is held until the temporary WAV is deleted, so a failed encoding leaves no large
    // file behind. If lame is not installed, the shell reports a nonzero status as well.
    const int status = std::system(command.c_str());
    fs::remove(wav_path);
    return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path("assets");
    // The folders must exist before the first write, since opening a file does not create them;
    // existing ones are fine.
    fs::create_directories(out / "sounds");
    write_wav(out / "sounds" / "shoot.wav", synth_shoot());
    write_wav(out / "sounds" / "explosion.wav", synth_explosion());
    write_wav(out / "sounds" / "game_over.wav", synth_game_over());
    write_wav(out / "sounds" / "menu_click.wav", synth_menu_click());
    // A failed track or icon is reported but does not stop the rest; it only turns the exit code
    // to 1.
    bool ok = true;
    if (!write_track(out / "sounds" / "background.mp3")) {
        std::cerr << "Encoding background.mp3 failed (is lame installed?)\n";
        ok = false;
    }
    if (!write_icon(out / "icon.png")) {
        std::cerr << "Writing icon.png failed: " << IMG_GetError() << "\n";
        ok = false;
    }
    std::cout << "Assets written to " << out << "\n";
    return ok ? 0 : 1;
}
