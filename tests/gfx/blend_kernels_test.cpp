/*
 * Holds the fast row blending code to slow, obvious arithmetic. Random pixels go through a kernel
 * and through a floating-point formula, or through two kernels that must agree, and the results
 * are compared exactly. The random generators have fixed seeds, so a failing run can be repeated.
 */
#include "gfx/blend_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kelvaro::gfx::detail {
namespace {

// 255 * 255 is the largest sum that mixing two 8-bit values can give. As 255 is odd, v / 255 never
// lands on a half, so rounding is unambiguous.
TEST(BlendKernels, Div255RoundsExactlyOverTheWholeRange) {
    for (std::uint32_t v = 0; v <= 255u * 255u; ++v) {
        ASSERT_EQ(div255_round(v), static_cast<std::uint32_t>(std::lround(v / 255.0))) << v;
    }
}

std::uint32_t reference(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The source alpha channel counts as 255, which gives a + da * (255 - a) / 255: alpha 128
        // over an empty pixel yields 128, not 64.
        const double sc = shift == 24 ? 255.0 : ((s >> shift) & 0xFF);
        const double dc = (d >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround((sc * a + dc * (255 - a)) / 255.0)) << shift;
    }
    return out;
}

TEST(BlendKernels, VectorRowsMatchTheFormulaForEveryLengthAndAlpha) {
    std::mt19937 rng(7);
    for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 100}) {
        std::vector<std::uint32_t> src(count), dst(count), expected(count);
        for (int i = 0; i < count; ++i) {
            src[i] = rng();
            // Mix fully transparent and opaque blocks in so the shortcuts are exercised.
            if (i % 11 < 4) {
                src[i] &= 0x00FFFFFFu;
            } else if (i % 11 < 8) {
                src[i] |= 0xFF000000u;
            }
            dst[i] = rng();
            // Worked out before blend_row, which overwrites dst in place.
            expected[i] = reference(dst[i], src[i], src[i] >> 24);
        }
        blend_row(dst.data(), src.data(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(dst[i], expected[i]) << "count " << count << " index " << i;
        }
    }
}

TEST(BlendKernels, SolidRowEqualsARowOfThatColour) {
    std::mt19937 rng(11);
    for (std::uint32_t alpha : {0u, 1u, 45u, 80u, 128u, 180u, 254u, 255u}) {
        const std::uint32_t argb = alpha << 24 | 0x00336699u;
        std::vector<std::uint32_t> a(37), b(37), layer(37, argb);
        for (auto& p : a) {
            p = rng();
        }
        b = a;
        blend_solid_row(a.data(), 37, argb);
        blend_row(b.data(), layer.data(), 37);
        EXPECT_EQ(a, b) << "alpha " << alpha;
    }
}

TEST(BlendKernels, MinAndMultiplyWorkPerChannelIncludingAlpha) {
    std::uint32_t d[] = {0x80FF2000u};
    const std::uint32_t s[] = {0xFF10FF40u};
    // Red, for example, is min(FF, 10) = 10, and alpha is min(80, FF) = 80.
    min_row(d, s, 1);
    EXPECT_EQ(d[0], 0x80102000u);
    std::uint32_t m[] = {0xFF80FF00u};
    const std::uint32_t k[] = {0x80FF8040u};
    multiply_row(m, k, 1);
    EXPECT_EQ(m[0], 0x80808000u);
}

}  // namespace
}  // namespace kelvaro::gfx::detail
