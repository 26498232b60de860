#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kelvaro {

// MT19937 with the reference implementation's array seeding (init_by_array). The standard
// library's std::seed_seq seeds differently, and the daily quest draw must reproduce the
// reference sequence exactly.
class Mt19937Reference {
  public:
    explicit Mt19937Reference(std::uint32_t seed);                  // init_genrand
    explicit Mt19937Reference(std::span<const std::uint32_t> key);  // init_by_array

    // The next tempered 32-bit output (genrand_int32).
    std::uint32_t next();
    // The top `bits` bits (1..32) of the next output.
    std::uint32_t next_bits(int bits);

  private:
    void init_genrand(std::uint32_t seed);
    void twist();

    static constexpr int N = 624;
    std::array<std::uint32_t, N> state_{};
    int index_ = N;
};

}  // namespace kelvaro
