/*
 * Blends, fills and combines rows of 32-bit pixels, working on several pixels at once where it
 * pays and one at a time for the rest. The public entry points settle the trivial alphas and pick
 * the AVX2 or SSE2 version from a CPU check made once. Vector and scalar paths round alike, so a
 * pixel's result does not depend on the CPU or on its position in the row. Loads and stores are
 * unaligned, so a row may start at any pixel.
 */
#include "gfx/blend_kernels.h"

#include <immintrin.h>

#include <algorithm>

namespace kelvaro::gfx::detail {

namespace {

// Both vector versions work on 16-bit lanes: the largest intermediate, 255 * 255 + 128 + 254,
// still fits.
void blend_row_sse2(std::uint32_t* dst, const std::uint32_t* src, int count) {
    // Handles four pixels per turn: widen bytes to 16 bits, compute s * a + d * (255 - a), divide
    // by 255 with rounding, and narrow back. For s = 200, a = 128, d = 100 the sum is 38300, and
    // the result is 150.
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i alpha_lane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i alpha_bits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a32 = _mm_srli_epi32(s, 24);
        const int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero));
        // All four alphas are zero, so blending would give back dst exactly and the store can be
        // skipped.
        if (transparent == 0xFFFF) {
            continue;
        }
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a32, _mm_set1_epi32(255)));
        // With alpha 255 throughout, dst has no weight, so it is not even loaded.
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(s, alpha_bits));
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i s_lo = _mm_unpacklo_epi8(s, zero);
        __m128i s_hi = _mm_unpackhi_epi8(s, zero);
        // Selector 0xFF copies word 3, the pixel's alpha, over all four of its words. This has to
        // come before the alpha lane is overwritten below, or every pixel would blend as opaque.
        const __m128i a_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF);
        const __m128i a_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF);
        // The source's alpha channel now counts as 255, while the weights in a_lo and a_hi keep
        // the real alpha. Alpha 128 over an opaque pixel gives 255 * 128 + 255 * 127 = 65025,
        // which is 255 again.
        s_lo = _mm_or_si128(s_lo, alpha_lane);
        s_hi = _mm_or_si128(s_hi, alpha_lane);
        const __m128i d_lo = _mm_unpacklo_epi8(d, zero);
        const __m128i d_hi = _mm_unpackhi_epi8(d, zero);
        __m128i v_lo = _mm_add_epi16(_mm_mullo_epi16(s_lo, a_lo),
                                     _mm_mullo_epi16(d_lo, _mm_sub_epi16(c255, a_lo)));
        __m128i v_hi = _mm_add_epi16(_mm_mullo_epi16(s_hi, a_hi),
                                     _mm_mullo_epi16(d_hi, _mm_sub_epi16(c255, a_hi)));
        v_lo = _mm_add_epi16(v_lo, c128);
        v_hi = _mm_add_epi16(v_hi, c128);
        // Same steps as div255_round: with 128 already added, 38428 + (38428 >> 8) = 38578, and
        // 38578 >> 8 = 150. The shifts are logical because sums above 32767 have the top bit set.
        v_lo = _mm_srli_epi16(_mm_add_epi16(v_lo, _mm_srli_epi16(v_lo, 8)), 8);
        v_hi = _mm_srli_epi16(_mm_add_epi16(v_hi, _mm_srli_epi16(v_hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v_lo, v_hi));
    }
    // The last one to three pixels, or a whole row shorter than four, use the scalar formula with
    // the same rounding.
    for (; i < count; ++i) {
        dst[i] = blend_pixel(dst[i], src[i], src[i] >> 24);
    }
}

// Eight pixels of blend_row; `s` alpha bytes are the per-pixel alphas.
__attribute__((target("avx2"), always_inline)) inline __m256i blend8_avx2(__m256i s, __m256i d) {
    // Being always inlined with an AVX2 target, this can only be used from functions that are
    // themselves compiled for AVX2.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i c127 = _mm256_set1_epi16(127);
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i alpha_lane =
        _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    // In each 128-bit half, bytes 6 and 14 hold the alphas of the two widened pixels. Each is
    // copied to its pixel's four words, and -1 writes a zero high byte.
    const __m256i a_shuffle =
        _mm256_set_epi8(-1, 14, -1, 14, -1, 14, -1, 14, -1, 6, -1, 6, -1, 6, -1, 6,  //
                        -1, 14, -1, 14, -1, 14, -1, 14, -1, 6, -1, 6, -1, 6, -1, 6);
    __m256i s_lo = _mm256_unpacklo_epi8(s, zero);
    __m256i s_hi = _mm256_unpackhi_epi8(s, zero);
    const __m256i a_lo = _mm256_shuffle_epi8(s_lo, a_shuffle);
    const __m256i a_hi = _mm256_shuffle_epi8(s_hi, a_shuffle);
    s_lo = _mm256_or_si256(s_lo, alpha_lane);
    s_hi = _mm256_or_si256(s_hi, alpha_lane);
    const __m256i d_lo = _mm256_unpacklo_epi8(d, zero);
    const __m256i d_hi = _mm256_unpackhi_epi8(d, zero);
    __m256i v_lo = _mm256_add_epi16(_mm256_mullo_epi16(s_lo, a_lo),
                                    _mm256_mullo_epi16(d_lo, _mm256_sub_epi16(c255, a_lo)));
    __m256i v_hi = _mm256_add_epi16(_mm256_mullo_epi16(s_hi, a_hi),
                                    _mm256_mullo_epi16(d_hi, _mm256_sub_epi16(c255, a_hi)));
    // round(v / 255) = floor((v + 127) / 255): one high multiply and a shift.
    v_lo = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(v_lo, c127), magic), 7);
    // For v = 38300, (38427 * 0x8081) >> 16 = 19289 and 19289 >> 7 = 150, as in the SSE2 version.
    // No v / 255 lies exactly halfway between integers, because 255 is odd, so both roundings
    // agree.
    v_hi = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(v_hi, c127), magic), 7);
    // Unpack and pack both work inside each 128-bit half, so the pixels come back in their
    // original order without a permute.
    return _mm256_packus_epi16(v_lo, v_hi);
}

__attribute__((target("avx2"))) void blend_row_avx2(std::uint32_t* dst, const std::uint32_t* src,
                                                    int count) {
    // Must run only after cpu_has_avx2 has returned true; on another CPU these instructions are
    // illegal.
    const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i a32 = _mm256_srli_epi32(s, 24);
        // testz is true when all eight alphas are zero, and dst then stays as it is.
        if (_mm256_testz_si256(a32, a32)) {
            continue;
        }
        const __m256i opaque = _mm256_cmpeq_epi32(a32, _mm256_set1_epi32(255));
        // The mask has 32 bits, so "all set" reads as -1 in a signed int.
        if (_mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                _mm256_or_si256(s, alpha_bits));
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8_avx2(s, d));
    }
    if (i < count) {
        // The last 1..7 pixels through masked loads: lanes past the end read as transparent
        // and are not stored.
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        // With three pixels left, 3 > 0, 1, 2 selects lanes 0 to 2. Unselected lanes are not
        // accessed in memory, so the row's end is never crossed.
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, blend8_avx2(s, d));
    }
}

void blend_solid_row_sse2(std::uint32_t* dst, int count, std::uint32_t argb) {
    // With one colour the source half of the sum is the same for every pixel, so it is computed
    // once and only dst is multiplied in the loop.
    const std::uint32_t a = argb >> 24;
    const std::uint32_t s = argb | 0xFF000000u;
    // Holds s * a plus the rounding bias: channel 200 at alpha 128 gives 25728, and adding d = 100
    // times 127 gives 38428, hence 150. Values above 32767 turn negative as short, but the bits
    // are used as unsigned.
    auto lane = [&](int shift) { return static_cast<short>(((s >> shift) & 0xFF) * a + 128); };
    const __m128i k =
        _mm_set_epi16(lane(24), lane(16), lane(8), lane(0), lane(24), lane(16), lane(8), lane(0));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i v_lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia), k);
        __m128i v_hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia), k);
        v_lo = _mm_srli_epi16(_mm_add_epi16(v_lo, _mm_srli_epi16(v_lo, 8)), 8);
        v_hi = _mm_srli_epi16(_mm_add_epi16(v_hi, _mm_srli_epi16(v_hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v_lo, v_hi));
    }
    // Passes the plain colour, since blend_pixel sets the alpha channel to 255 itself.
    for (; i < count; ++i) {
        dst[i] = blend_pixel(dst[i], argb, a);
    }
}

__attribute__((target("avx2"))) void blend_solid_row_avx2(std::uint32_t* dst, int count,
                                                          std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const std::uint32_t s = argb | 0xFF000000u;
    // round(v / 255) as floor((v + 127) / 255), which one high multiply by 0x8081 and a shift
    // give exactly for every 16-bit v.
    auto lane = [&](int shift) { return static_cast<short>(((s >> shift) & 0xFF) * a + 127); };
    // Arguments run from the highest word to the lowest, so blue lands in word 0, matching the
    // byte order of the widened dst pixels.
    const __m256i k = _mm256_set_epi16(lane(24), lane(16), lane(8), lane(0), lane(24), lane(16),
                                       lane(8), lane(0), lane(24), lane(16), lane(8), lane(0),
                                       lane(24), lane(16), lane(8), lane(0));
    const __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - a));
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i + 8));
        __m256i v0 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d0, zero), ia), k);
        __m256i v1 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d0, zero), ia), k);
        __m256i v2 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d1, zero), ia), k);
        __m256i v3 = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d1, zero), ia), k);
        v0 = _mm256_srli_epi16(_mm256_mulhi_epu16(v0, magic), 7);
        v1 = _mm256_srli_epi16(_mm256_mulhi_epu16(v1, magic), 7);
        v2 = _mm256_srli_epi16(_mm256_mulhi_epu16(v2, magic), 7);
        v3 = _mm256_srli_epi16(_mm256_mulhi_epu16(v3, magic), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(v0, v1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), _mm256_packus_epi16(v2, v3));
    }
    // Takes the last 0 to 15 pixels, and whole rows shorter than 16. It builds its own constant
    // with bias 128, because its division differs from the one above.
    blend_solid_row_sse2(dst + i, count - i, argb);
}

using BlendRowFn = void (*)(std::uint32_t*, const std::uint32_t*, int);
using SolidRowFn = void (*)(std::uint32_t*, int, std::uint32_t);

bool cpu_has_avx2() {
    // The static is initialised on the first call, so the CPU is queried once and later calls just
    // read the result.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace

void blend_row(std::uint32_t* dst, const std::uint32_t* src, int count) {
    if (cpu_has_avx2()) {
        blend_row_avx2(dst, src, count);
    } else {
        blend_row_sse2(dst, src, count);
    }
}

void fill_row(std::uint32_t* dst, int count, std::uint32_t value) {
    // Sixteen pixels per turn, then four, then single ones, so any count works and a zero or
    // negative count writes nothing.
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), v);
    }
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
    for (; i < count; ++i) {
        dst[i] = value;
    }
}

void blend_solid_row(std::uint32_t* dst, int count, std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    // The two ends are settled here: alpha 0 would reproduce dst, and alpha 255 would reproduce
    // argb, so a plain fill does. The vector versions therefore see alphas 1 to 254.
    if (a == 0) {
        return;
    }
    if (a == 255) {
        fill_row(dst, count, argb);
        return;
    }
    if (cpu_has_avx2()) {
        blend_solid_row_avx2(dst, count, argb);
    } else {
        blend_solid_row_sse2(dst, count, argb);
    }
}

void blend_row_modulated(std::uint32_t* dst, const std::uint32_t* src, int count,
                         std::uint32_t alpha_mod) {
    for (int i = 0; i < count; ++i) {
        // Two half alphas, 128 and 128, give round(16384 / 255) = 64. A weak alpha can round to 0,
        // as 1 * 100 / 255 does, and the pixel is then left alone.
        const std::uint32_t a = div255_round((src[i] >> 24) * alpha_mod);
        if (a != 0) {
            dst[i] = blend_pixel(dst[i], src[i], a);
        }
    }
}

void min_row(std::uint32_t* dst, const std::uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) {
        // Works byte by byte without using alpha as a weight. A source byte of 255 leaves dst
        // unchanged, and 0 clears it.
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            out |= std::min((dst[i] >> shift) & 0xFF, (src[i] >> shift) & 0xFF) << shift;
        }
        dst[i] = out;
    }
}

void multiply_row(std::uint32_t* dst, const std::uint32_t* src, int count) {
    for (int i = 0; i < count; ++i) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // 255 is neutral and 0 clears; 200 * 128 = 25600 gives 100. Alpha is multiplied like a
            // colour, not used as a weight.
            out |= div255_round(((dst[i] >> shift) & 0xFF) * ((src[i] >> shift) & 0xFF)) << shift;
        }
        dst[i] = out;
    }
}

}  // namespace kelvaro::gfx::detail
