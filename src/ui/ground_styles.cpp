// The six ground fills of the map world and the shading laid over every one of them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "gfx/compositing.h"
#include "gfx/surface.h"
#include "gfx/transform.h"
#include "ui/world_painting.h"

namespace kelvaro::world {

namespace {

using gfx::draw_circle;
using gfx::draw_ellipse;
using gfx::draw_line;
using gfx::draw_rect;

Color with_alpha(Color c, int alpha) {
    return Color(c.r, c.g, c.b, alpha);
}

// Bilinear sample positions of `out` pixels over `in` pixels (pixel centres aligned):
// index of the left/top neighbour and the weight of the next one in 1/256.
struct Taps {
    // For two or more input pixels this stays at or below `in - 2`, so the next neighbour exists
    // as well.
    std::vector<int> index;
    std::vector<int> weight;
};

// Widening 2 pixels to 4 gives the positions 0, 0.25, 0.75 and 1, that is index 0 throughout with
// the weights 0, 64, 192 and 256. The last pixel is therefore the right neighbour at full weight,
// not an index past it. `in` must be at least 1, or the clamp would get an upper bound below its
// lower one.
Taps bilinear_taps(int in, int out) {
    Taps taps;
    taps.index.resize(static_cast<std::size_t>(out));
    taps.weight.resize(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        const double at = std::clamp((i + 0.5) * in / out - 0.5, 0.0, static_cast<double>(in - 1));
        const int left = std::min(static_cast<int>(at), std::max(0, in - 2));
        taps.index[static_cast<std::size_t>(i)] = left;
        taps.weight[static_cast<std::size_t>(i)] =
            in < 2 ? 0 : static_cast<int>(std::lround((at - left) * 256.0));
    }
    return taps;
}

// A coarse grid of random shades between a and b, smoothed down to half and back up over
// the play area. The upscale is our own separable bilinear filter written straight into the
// picture: the rows of the small grid are widened first, then each picture row blends two
// of them, which keeps a full-window render cheap.
void blotchy_noise_fill(SDL_Surface* picture, GroundArea area, Color a, Color b, int block,
                        StepRandom& rng) {
    // At least two cells each way, however small the area. A width of 1280 with blocks of 16 gives
    // 80 cells, halved to 40 below.
    const int gw = std::max(2, area.width / block);
    const int gh = std::max(2, area.play_height / block);
    gfx::SurfacePtr grid = gfx::make_opaque_surface(gw, gh);
    for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < gw; ++x) {
            // One random value serves the three channels, so a cell lies on the straight blend
            // from `a` to `b` and takes no stray hue.
            const double f = rng.fraction();
            auto channel = [f](int from, int to) {
                return static_cast<int>(from + (to - from) * f);
            };
            gfx::set_pixel(grid.get(), x, y,
                           Color(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)));
        }
    }
    gfx::SurfacePtr half = gfx::scale_smooth(grid.get(), std::max(1, gw / 2), std::max(1, gh / 2));
    if (!half) {
        return;
    }
    const int sw = half->w;
    const int sh = half->h;
    const int width = area.width;
    const Taps across = bilinear_taps(sw, width);
    const Taps down = bilinear_taps(sh, area.play_height);

    // Each small row widened to the picture width, one channel per plane, scaled by 256.
    const std::size_t plane = static_cast<std::size_t>(width);
    // Row `y` of channel `k` starts at `(y * 3 + k) * plane`, with red, green and blue as 0, 1 and
    // 2.
    std::vector<std::int32_t> wide(static_cast<std::size_t>(sh) * 3 * plane);
    for (int y = 0; y < sh; ++y) {
        std::int32_t* r = &wide[(static_cast<std::size_t>(y) * 3 + 0) * plane];
        std::int32_t* g = &wide[(static_cast<std::size_t>(y) * 3 + 1) * plane];
        std::int32_t* bl = &wide[(static_cast<std::size_t>(y) * 3 + 2) * plane];
        for (int x = 0; x < width; ++x) {
            const int i = across.index[static_cast<std::size_t>(x)];
            const int w1 = across.weight[static_cast<std::size_t>(x)];
            const Color p0 = gfx::get_pixel(half.get(), i, y);
            // The clamp matters when the small grid is one pixel wide: both samples are then pixel
            // 0 and the weight is 0.
            const Color p1 = gfx::get_pixel(half.get(), std::min(i + 1, sw - 1), y);
            // The two weights add up to 256, so a channel reaches at most 255 * 256 = 65280 here.
            r[x] = p0.r * (256 - w1) + p1.r * w1;
            g[x] = p0.g * (256 - w1) + p1.g * w1;
            bl[x] = p0.b * (256 - w1) + p1.b * w1;
        }
    }
    // The lock covers the loop below, which writes through raw row pointers. Such writes bypass
    // the clip rectangle, so the picture must be at least as large as the area.
    gfx::PixelLock lock(picture);
    for (int y = 0; y < area.play_height; ++y) {
        const int j = down.index[static_cast<std::size_t>(y)];
        const int j1 = std::min(j + 1, sh - 1);
        const std::int32_t w1 = down.weight[static_cast<std::size_t>(y)];
        const std::int32_t w0 = 256 - w1;
        const std::int32_t* r0 = &wide[(static_cast<std::size_t>(j) * 3 + 0) * plane];
        const std::int32_t* g0 = &wide[(static_cast<std::size_t>(j) * 3 + 1) * plane];
        const std::int32_t* b0 = &wide[(static_cast<std::size_t>(j) * 3 + 2) * plane];
        const std::int32_t* r1 = &wide[(static_cast<std::size_t>(j1) * 3 + 0) * plane];
        const std::int32_t* g1 = &wide[(static_cast<std::size_t>(j1) * 3 + 1) * plane];
        const std::int32_t* b1 = &wide[(static_cast<std::size_t>(j1) * 3 + 2) * plane];
        std::uint32_t* out = gfx::row_pointer(picture, y);
        // The second blend peaks at 65280 * 256 = 16711680, which fits a signed 32-bit value even
        // with the rounding term. A flat channel of 200 becomes 200 * 65536 + 32768 and shifts
        // back to exactly 200.
        for (int x = 0; x < width; ++x) {
            // 256 * 256 scale, rounded back to a channel.
            const std::uint32_t r =
                static_cast<std::uint32_t>(r0[x] * w0 + r1[x] * w1 + 32768) >> 16;
            const std::uint32_t g =
                static_cast<std::uint32_t>(g0[x] * w0 + g1[x] * w1 + 32768) >> 16;
            const std::uint32_t bb =
                static_cast<std::uint32_t>(b0[x] * w0 + b1[x] * w1 + 32768) >> 16;
            // Packs an opaque pixel with alpha in the top byte, then red, green and blue, so the
            // picture has to use that 32-bit layout.
            out[x] = 0xFF000000u | r << 16 | g << 8 | bb;
        }
    }
}

// `count_factor` is the number of area pixels per patch, `alpha` the upper limit of its opacity,
// and the two sizes bound its horizontal radius. The callers fill the fields by position.
struct PatchStyle {
    Color color;
    int count_factor;
    int alpha;
    int smallest;
    int largest;
};

// Soft ellipses in one layer: overlapping ones replace each other, then one composite.
void add_soft_patches(SDL_Surface* picture, GroundArea area, const PatchStyle& style,
                      std::uint32_t seed) {
    StepRandom rng(seed);
    const long long area_px = static_cast<long long>(area.width) * area.play_height;
    // An area of 1280 by 630 with a factor of 11000 gets 73 patches; a tiny area still gets 3. The
    // product is formed in 64 bits so that it cannot overflow an int.
    const int count = static_cast<int>(std::max<long long>(3, area_px / style.count_factor));
    gfx::SurfacePtr layer = gfx::make_layer(area.width, area.play_height);
    for (int i = 0; i < count; ++i) {
        const int x = rng.range(0, area.width);
        const int y = rng.range(0, area.play_height);
        const int r = rng.range(style.smallest, style.largest);
        // The lower bound is half the style's alpha but at least 10: a style of 55 draws from 27
        // to 55.
        const int alpha = rng.range(std::max(10, style.alpha / 2), style.alpha);
        // The ellipse is 0.6 times as high as it is wide: a radius of 20 gives 40 by 24 pixels.
        const int half_h = static_cast<int>(0.6 * r);
        draw_ellipse(layer.get(), {x - r, y - half_h, 2 * r, static_cast<int>(1.2 * r)},
                     with_alpha(style.color, alpha));
    }
    gfx::blit(picture, layer.get(), 0, 0);
}

using Decoration = std::function<void(int x, int y, StepRandom& rng)>;

// Calls `decorate` once per tile, at a point shifted from the tile's corner by up to `tile - 4`
// pixels, 14 for a tile of 18. This spreads the marks evenly without showing a grid. The callback
// shares the generator, so the number of values it takes for one mark changes the position and
// look of the marks after it.
void scatter_tiles(GroundArea area, int tile, std::uint32_t seed, const Decoration& decorate) {
    StepRandom rng(seed);
    const int jitter = std::max(1, tile - 4);
    for (int cy = 0; cy < area.play_height; cy += tile) {
        for (int cx = 0; cx < area.width; cx += tile) {
            const int x = cx + rng.range(0, jitter);
            const int y = cy + rng.range(0, jitter);
            decorate(x, y, rng);
        }
    }
}

void fill_grass(SDL_Surface* p, GroundArea area, const Palette& c, std::uint32_t s) {
    // The noise, the patches and the scattered marks use separate generators, so a change in how
    // many values one of them takes does not disturb the others.
    StepRandom noise(s);
    blotchy_noise_fill(p, area, c.dirt, c.top, 16, noise);
    add_soft_patches(p, area, {c.dirt, 11000, 55, 16, 40}, s + 5);
    scatter_tiles(area, 18, s, [&](int x, int y, StepRandom& rng) {
        // One value picks the mark through cumulative limits: 0.4 for blades, then shares of 0.22,
        // 0.16 and 0.12, with the last 0.1 for the pale dots.
        const double r = rng.fraction();
        if (r < 0.4) {
            // The random values are taken in separate statements to fix their order; as arguments
            // of a single call, the order would be up to the compiler.
            const int h = 3 + rng.range(0, 4);
            const int sway = rng.range(-2, 2);
            const Color blade = rng.fraction() < 0.65 ? c.dirt_dark : c.outline;
            draw_line(p, {x, y + h}, {x + sway, y}, blade, 2);
            draw_line(p, {x + 3, y + h}, {x + 2 + sway, y + 1}, blade, 2);
        } else if (r < 0.62) {
            draw_ellipse(p, {x, y, 7, 4}, c.outline);
        } else if (r < 0.78) {
            draw_circle(p, {x, y}, 1, c.speck);
        } else if (r < 0.9) {
            draw_circle(p, {x, y}, 1, c.outline);
            draw_circle(p, {x + 3, y + 1}, 1, c.outline);
            draw_circle(p, {x - 2, y + 2}, 1, c.outline);
        } else {
            draw_circle(p, {x, y}, 1,
                        rng.fraction() < 0.5 ? Color(255, 246, 210) : Color(255, 210, 120));
        }
    });
}

void fill_sand(SDL_Surface* p, GroundArea area, const Palette& c, std::uint32_t s) {
    StepRandom noise(s);
    blotchy_noise_fill(p, area, c.dirt, c.top, 18, noise);
    add_soft_patches(p, area, {c.stone, 13000, 45, 18, 46}, s + 5);
    // The translucent ripples collect in their own layer and are blended onto the sand in one
    // step.
    gfx::SurfacePtr ripples = gfx::make_layer(area.width, area.play_height);
    StepRandom rng(s);
    std::vector<gfx::Point> points;
    for (int ripple_y = 0; ripple_y < area.play_height;) {
        const int wobble = rng.range(-4, 4);
        const int thickness = rng.range(0, 2) < 2 ? 1 : 2;
        const int alpha = rng.range(70, 150);
        // The colour alternates in bands of 26 rows: ripples at 0, 30 and 55 fall in bands 0, 1
        // and 2 and get dirt, stone and dirt.
        const Color colour = (ripple_y / 26) % 2 == 0 ? c.dirt : c.stone;
        points.clear();
        // Running 20 pixels past the width makes the last point reach or pass the right edge, so
        // no ripple ends short of it.
        for (int x = 0; x < area.width + 20; x += 20) {
            // The wobble shifts the phase of the sine; the height stays within 3 pixels of the
            // ripple's row.
            points.push_back({x, ripple_y + static_cast<int>(3 * std::sin(0.02 * x + wobble))});
        }
        gfx::draw_lines(ripples.get(), false, points, with_alpha(colour, alpha), thickness);
        // The step is at least 20 rows, so the loop ends.
        ripple_y += 24 + rng.range(-4, 6);
    }
    gfx::blit(p, ripples.get(), 0, 0);
    // The different seed keeps the pebbles from replaying the random sequence used for the
    // ripples.
    scatter_tiles(area, 16, s + 1, [&](int x, int y, StepRandom& rng) {
        const double r = rng.fraction();
        if (r < 0.4) {
            draw_circle(p, {x, y}, 1, c.speck);
        } else if (r < 0.75) {
            draw_circle(p, {x, y}, 1, c.dirt_dark);
        } else {
            // The dark disc goes first, one pixel down and right, so that the pale one leaves it
            // visible as a shadow.
            draw_circle(p, {x + 1, y + 1}, 2, c.dirt_dark);
            draw_circle(p, {x, y}, 2, Color(250, 244, 226));
        }
    });
}

void fill_ice(SDL_Surface* p, GroundArea area, const Palette& c, std::uint32_t s) {
    StepRandom noise(s);
    // The tiles below cover most of this noise, which shows through mainly in the joints between
    // them.
    blotchy_noise_fill(p, area, c.edge, c.top, 20, noise);
    StepRandom rng(s);
    const Color light = lighten(c.stone, 26);
    const Color dark = darken(c.outline, 30);
    for (int ty = 0; ty < area.play_height; ty += 44) {
        for (int tx = 0; tx < area.width; tx += 44) {
            // Shifts alternate tiles down by 6 like a chequerboard. In the first column the tiles
            // start at rows 6, 44 and 94, so the second overlaps the foot of the first while a
            // wider joint follows it. The row-by-row drawing order decides which tile lies on top.
            const int offset = (tx / 44 + ty / 44) % 2 == 0 ? 6 : 0;
            const int x = tx;
            const int y = ty + offset;
            const int right = x + 42;
            const int bottom = y + 42;
            draw_rect(p, {x, y, 42, 42}, c.stone);
            draw_line(p, {x, y}, {right - 1, y}, light);
            draw_line(p, {x, y}, {x, bottom - 1}, light);
            draw_line(p, {x, bottom}, {right, bottom}, dark);
            draw_line(p, {right, y}, {right, bottom}, dark);
            if (rng.fraction() < 0.55) {
                draw_line(p, {x + 4, y + 4}, {right - 6, bottom - 6}, c.speck);
            }
            // Tested whether or not the first line was drawn, so a tile takes two random values in
            // either case.
            if (rng.fraction() < 0.2) {
                const int cx = x + 21;
                const int cy = y + 21;
                draw_line(p, {cx - 6, cy - 3}, {cx + 5, cy + 4}, c.outline);
            }
        }
    }
    // Drawn once and blitted as a stamp, so the translucent spot blends with the ice under each
    // glint.
    gfx::SurfacePtr glint = gfx::make_layer(6, 6);
    draw_circle(glint.get(), {3, 3}, 3, Color(255, 255, 255, 90));
    scatter_tiles(area, 26, s + 1, [&](int x, int y, StepRandom& rng) {
        if (rng.fraction() < 0.3) {
            gfx::blit(p, glint.get(), x - 3, y - 3);
        }
        draw_circle(p, {x, y}, 1, WHITE);
    });
}

void fill_rock(SDL_Surface* p, GroundArea area, const Palette& c, std::uint32_t s, bool glow) {
    StepRandom noise(s);
    blotchy_noise_fill(p, area, c.dirt, c.stone, 12, noise);
    StepRandom rng(s);
    for (int ty = 0; ty < area.play_height; ty += 34) {
        for (int tx = 0; tx < area.width; tx += 34) {
            // The same offset moves the slab along both axes, so it slides diagonally. Slabs of 31
            // pixels in cells of 34 leave joints of 3, which the offset can widen or close.
            const int jitter = rng.range(-3, 3);
            const SDL_Rect slab{tx + jitter, ty + jitter, 31, 31};
            // One brightness shift between -14 and 14 for the whole slab: a fraction of 0.75 adds
            // 7 to the three channels. The clamp keeps very dark or very light stone within a
            // byte.
            const double shift = -14.0 + 28.0 * rng.fraction();
            auto channel = [shift](int v) {
                return static_cast<int>(std::clamp(v + shift, 0.0, 255.0));
            };
            const Color colour(channel(c.stone.r), channel(c.stone.g), channel(c.stone.b));
            const int left = slab.x;
            const int top = slab.y;
            const int right = slab.x + slab.w;
            const int bottom = slab.y + slab.h;
            const int cx = slab.x + slab.w / 2;
            const int cy = slab.y + slab.h / 2;
            draw_rect(p, slab, colour, 0, 2);
            draw_line(p, {left + 2, top + 1}, {right - 2, top + 1}, lighten(colour, 34));
            draw_line(p, {left + 2, bottom - 1}, {right - 2, bottom - 1}, darken(colour, 34));
            draw_rect(p, slab, c.outline, 1, 2);
            if (rng.fraction() < 0.18) {
                draw_line(p, {cx - 5, cy - 4}, {cx + 4, cy + 5}, c.outline);
            }
            // Without `glow` the first test short-circuits and takes no random value, so the two
            // rock styles diverge in their sequence even with the same seed. With it, a slab that
            // fails the first test gets a second draw for the speck.
            if (glow && rng.fraction() < 0.22) {
                draw_line(p, {left + 4, cy}, {right - 4, cy}, c.edge, 2);
            } else if (rng.fraction() < 0.3) {
                draw_circle(p, {cx, cy}, 1, c.speck);
            }
        }
    }
}

void fill_metal(SDL_Surface* p, GroundArea area, const Palette& c, std::uint32_t s, bool neon) {
    StepRandom noise(s);
    blotchy_noise_fill(p, area, c.dirt, c.stone, 10, noise);
    const Color neon_colour = neon ? c.edge : c.speck;
    StepRandom rng(s);
    const Color top_third = lighten(c.stone, 20);
    for (int ty = 0; ty < area.play_height; ty += 38) {
        for (int tx = 0; tx < area.width; tx += 38) {
            const int right = tx + 36;
            const int bottom = ty + 36;
            // The order matters: the lighter top third covers the plate and the outline then goes
            // over both. Plates of 36 pixels on a pitch of 38 leave two pixels of noise between
            // them.
            draw_rect(p, {tx, ty, 36, 36}, c.stone);
            draw_rect(p, {tx, ty, 36, 12}, top_third);
            draw_rect(p, {tx, ty, 36, 36}, c.outline, 1);
            draw_circle(p, {tx + 4, ty + 4}, 1, c.dirt_dark);
            draw_circle(p, {right - 4, bottom - 4}, 1, c.dirt_dark);
            if (rng.fraction() < 0.16) {
                const int sx = tx + rng.range(4, 28);
                const int sy = ty + rng.range(4, 28);
                const int dx = rng.range(6, 12);
                const int dy = rng.range(-2, 2);
                draw_line(p, {sx, sy}, {sx + dx, sy + dy}, c.outline);
            }
        }
    }
    // The glow is made once for horizontal marks and turned once for vertical ones, then stamped
    // under the bright line of each mark.
    gfx::SurfacePtr glow = gfx::make_layer(14, 14);
    draw_line(glow.get(), {2, 7}, {12, 7}, with_alpha(neon_colour, 60), 3);
    gfx::SurfacePtr glow_turned = gfx::rotate_90(glow.get(), 1);
    // One mark per 3200 pixels: 1280 by 630 gives 252, and an area below 3200 pixels gets none.
    const long long marks = static_cast<long long>(area.width) * area.play_height / 3200;
    for (long long i = 0; i < marks; ++i) {
        const int x = rng.range(0, area.width - 1);
        const int y = rng.range(0, area.play_height - 1);
        if (rng.fraction() < 0.5) {
            gfx::blit(p, glow.get(), x - 5, y - 5);
            draw_line(p, {x, y}, {x + 10, y}, neon_colour);
        } else {
            gfx::blit(p, glow_turned.get(), x - 5, y - 5);
            draw_line(p, {x, y}, {x, y + 10}, neon_colour);
        }
    }
}

void fill_muck(SDL_Surface* p, GroundArea area, const Palette& c, std::uint32_t s) {
    StepRandom noise(s);
    blotchy_noise_fill(p, area, c.dirt, c.top, 16, noise);
    add_soft_patches(p, area, {c.outline, 10000, 70, 18, 44}, s + 5);
    scatter_tiles(area, 24, s, [&](int x, int y, StepRandom& rng) {
        const double r = rng.fraction();
        if (r < 0.28) {
            const int w = 10 + rng.range(0, 10);
            const int h = 6 + rng.range(0, 5);
            // The outline ellipse is one pixel larger on each side and comes first, so a rim
            // remains: a puddle of 14 by 8 sits on one of 16 by 10.
            draw_ellipse(p, {x - 1, y - 1, w + 2, h + 2}, c.outline);
            draw_ellipse(p, {x, y, w, h}, c.dirt);
            draw_line(p, {x + 2, y + h / 2}, {x + w - 3, y + h / 2}, c.speck);
        } else if (r < 0.55) {
            draw_line(p, {x, y + 5}, {x, y}, c.outline, 2);
        } else if (r < 0.8) {
            draw_circle(p, {x, y}, 1, c.speck);
        } else {
            draw_circle(p, {x, y}, rng.range(1, 2), c.dirt_dark);
        }
    });
}

}  // namespace

// Picks the fill by style name, and an unknown name gets grass. The two glowing variants share the
// code of their plain style and differ in a flag.
void draw_ground_fill(SDL_Surface* picture, GroundArea area, std::string_view style,
                      const Palette& palette, std::uint32_t seed) {
    // The fills rely on a non-empty area: the bilinear helper divides by the output size, and the
    // layers are made with these dimensions.
    if (area.width <= 0 || area.play_height <= 0) {
        return;
    }
    // The tile loops draw past the area, and the clip cuts that off. At a width of 1280 the last
    // 44-pixel ice tile starts at 1276 and would end at 1318.
    gfx::ClipScope clip(picture, {0, 0, area.width, area.play_height});
    if (style == "sand") {
        fill_sand(picture, area, palette, seed);
    } else if (style == "ice") {
        fill_ice(picture, area, palette, seed);
    } else if (style == "rock" || style == "rock_glow") {
        fill_rock(picture, area, palette, seed, style == "rock_glow");
    } else if (style == "metal" || style == "metal_neon") {
        fill_metal(picture, area, palette, seed, style == "metal_neon");
    } else if (style == "muck") {
        fill_muck(picture, area, palette, seed);
    } else {
        fill_grass(picture, area, palette, seed);
    }
}

void add_ground_shading(SDL_Surface* picture, GroundArea area, int strength) {
    if (area.width <= 0 || area.play_height <= 0) {
        return;
    }
    gfx::ClipScope clip(picture, {0, 0, area.width, area.play_height});
    // Bands blended straight onto the picture; each stops where the next begins, as the
    // later band replaces the overlapping row inside a single layer.
    const int ph = area.play_height;
    for (int i = 0; i < 24; ++i) {
        // Start and end come from the same formula, so the bands meet without gap or overlap. With
        // 630 rows the first begins at 0 and the second at 26. Below 24 rows some bands are empty
        // and are skipped.
        const int start = ph * i / 24;
        const int next = i == 23 ? ph : ph * (i + 1) / 24;
        const int rows = std::min(ph / 24 + 1, next - start);
        // Rises from 0 in the top band to the full strength in the last: a strength of 46 gives 24
        // in band 12.
        const int alpha = strength * i / 23;
        if (alpha > 0 && rows > 0) {
            gfx::blend_fill_rect(picture, {0, start, area.width, rows}, Color(0, 0, 0, alpha));
        }
    }
    // The side vignette: one layer of per-column alpha, composited at the left edge and
    // mirrored at the right one.
    const int edge = std::max(20, area.width / 10);
    gfx::SurfacePtr vignette = gfx::make_layer(edge, ph);
    for (int i = 0; i < edge; ++i) {
        // Fades from 0.7 of the strength at the border towards nothing: with strength 40 and 128
        // columns, column 64 gets 14.
        const int alpha = static_cast<int>(strength * 0.7 * (1.0 - static_cast<double>(i) / edge));
        if (alpha > 0) {
            gfx::draw_rect(vignette.get(), {i, 0, 1, ph}, Color(0, 0, 0, alpha));
        }
    }
    gfx::blit(picture, vignette.get(), 0, 0);
    // Flipped horizontally so that its darkest column lies on the right border.
    gfx::SurfacePtr mirrored = gfx::mirror(vignette.get(), true, false);
    gfx::blit(picture, mirrored.get(), area.width - edge, 0);
}

}  // namespace kelvaro::world
