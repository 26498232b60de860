#pragma once

#include <cstdint>

// Row kernels behind compositing. Pixels are 32-bit with blue in the low byte and alpha (or
// an unused byte) in the high byte. Every kernel computes, per channel,
//     out = round((s * a + d * (255 - a)) / 255)
// where the source's alpha byte counts as 255, so the result's alpha is a + d_a * (1 - a)
// and a solid colour gives the same pixels as a layer of that colour.
namespace kelvaro::gfx::detail {

inline std::uint32_t div255_round(std::uint32_t v) {
    const std::uint32_t t = v + 128;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t blend_pixel(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    const std::uint32_t ia = 255 - a;
    s |= 0xFF000000u;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xFF;
        const std::uint32_t dc = (d >> shift) & 0xFF;
        out |= div255_round(sc * a + dc * ia) << shift;
    }
    return out;
}

// Source pixels carry their own alpha.
void blend_row(std::uint32_t* dst, const std::uint32_t* src, int count);
// As blend_row with every source alpha scaled by alpha_mod / 255 first.
void blend_row_modulated(std::uint32_t* dst, const std::uint32_t* src, int count,
                         std::uint32_t alpha_mod);
// Writes `value` to a run of pixels (a vector store loop; std::fill stays scalar at -O2).
void fill_row(std::uint32_t* dst, int count, std::uint32_t value);
// One colour (its alpha in the high byte) over a run of pixels.
void blend_solid_row(std::uint32_t* dst, int count, std::uint32_t argb);
// Channel-wise minimum and product (round(s * d / 255)), alpha included.
void min_row(std::uint32_t* dst, const std::uint32_t* src, int count);
void multiply_row(std::uint32_t* dst, const std::uint32_t* src, int count);

}  // namespace kelvaro::gfx::detail
