#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kelvaro::tools {

inline constexpr int SAMPLE_RATE = 22050;

using Samples = std::vector<float>;  // mono, -1..1

// A repeatable noise source, so the generated files are the same on every run.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    float next();

  private:
    std::uint32_t state_;
};

Samples synth_shoot();
Samples synth_explosion();
Samples synth_game_over();
Samples synth_menu_click();
// A seamless 16-bar loop.
Samples synth_background_track();

// 16-bit PCM mono WAV.
void write_wav(const std::filesystem::path& path, const Samples& samples);

}  // namespace kelvaro::tools
