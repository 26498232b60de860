/*
 * Paints the standing parts of a map world from plain shapes, where later shapes cover earlier
 * ones, so the order of the calls makes the picture. draw_scenery picks the helper for one placed
 * thing: houses and trees are sized by the scale in their look, and props take their colour from
 * the palette. The skyline rolls its own shapes from a seed instead.
 */
#include "ui/world_scenery.h"

#include <algorithm>
#include <array>

#include "gfx/compositing.h"

namespace kelvaro::world {

namespace {

using gfx::draw_circle;
using gfx::draw_ellipse;
using gfx::draw_line;
using gfx::draw_polygon;
using gfx::draw_rect;

SDL_Rect sdl(const SceneryRect& r) {
    return {r.x, r.y, r.w, r.h};
}

// (x, y) is the middle of the house's foot, and the body grows upward from it. At scale 1 and
// (100, 200) the body is 34 by 24 with its left edge at 83 and its top at 176, and the roof peaks
// at 161.
void draw_house(SDL_Surface* p, int x, int y, const SceneryLook& look) {
    static constexpr std::array<Color, 5> WALLS{Color(198, 168, 132), Color(176, 148, 112),
                                                Color(150, 108, 84), Color(188, 158, 140),
                                                Color(168, 140, 158)};
    static constexpr std::array<Color, 5> ROOFS{Color(120, 54, 46), Color(96, 64, 48),
                                                Color(70, 78, 96), Color(110, 70, 50),
                                                Color(84, 58, 90)};
    const double scale = look.scale;
    // The look's wall and roof index five-entry tables unchecked, so both must be 0 to 4.
    const Color wall = WALLS[static_cast<std::size_t>(look.wall)];
    const Color roof = ROOFS[static_cast<std::size_t>(look.roof)];
    const int w = static_cast<int>(34 * scale);
    const int h = static_cast<int>(24 * scale);
    const SDL_Rect body{x - w / 2, y - h, w, h};
    const int left = body.x;
    const int right = body.x + w;
    const int top = body.y;
    const int bottom = body.y + h;
    const int cx = body.x + w / 2;
    draw_rect(p, body, wall);
    draw_rect(p, body, darken(wall, 34), 2);

    const int roof_h = static_cast<int>(15 * scale);
    const std::array<gfx::Point, 3> roof_points{
        {{left - 4, top}, {cx, top - roof_h}, {right + 4, top}}};
    draw_polygon(p, roof_points, roof);
    draw_polygon(p, roof_points, Color(28, 18, 16), 1);

    if (look.chimney) {
        const SDL_Rect chimney{cx + static_cast<int>(6 * scale), top - roof_h + 2,
                               std::max(4, static_cast<int>(5 * scale)),
                               std::max(8, static_cast<int>(10 * scale))};
        draw_rect(p, chimney, Color(96, 90, 88));
        draw_rect(p, chimney, Color(60, 56, 54), 1);
    }
    // Minimum sizes keep the details visible on small houses: at scale 0.5 the door would be 4 by
    // 6 but becomes 6 by 10.
    const int door_w = std::max(6, static_cast<int>(8 * scale));
    const int door_h = std::max(10, static_cast<int>(12 * scale));
    const SDL_Rect door{cx - door_w / 2, bottom - door_h, door_w, door_h};
    draw_rect(p, door, Color(72, 46, 30));
    draw_circle(p, {door.x + door.w - 2, door.y + door.h / 2}, 1, Color(222, 200, 150));

    const Color glass = look.warm_windows ? Color(255, 226, 150) : Color(150, 200, 226);
    const int size = std::max(4, static_cast<int>(6 * scale));
    for (const SDL_Rect window : {SDL_Rect{left + 4, top + 4, size, size},
                                  SDL_Rect{right - 4 - size, top + 4, size, size}}) {
        draw_rect(p, window, glass);
        draw_rect(p, window, Color(40, 34, 30), 1);
    }
}

void draw_tree(SDL_Surface* p, int x, int y, const SceneryLook& look) {
    const double scale = look.scale;
    const int tw = std::max(3, static_cast<int>(5 * scale));
    const int th = std::max(8, static_cast<int>(13 * scale));
    // This dark rectangle is 1 px wider on either side and 2 px longer below, which leaves an
    // outline around the trunk drawn next.
    draw_rect(p, {x - tw / 2 - 1, y - th, tw + 2, th + 2}, Color(58, 40, 24));
    draw_rect(p, {x - tw / 2, y - th, tw, th}, Color(90, 62, 38));
    const int c = std::max(8, static_cast<int>(13 * scale));
    const int t = y - th;
    // The dark crown base comes first and covers the trunk's top; the two green circles and the
    // light one then stack upward. At scale 1 c is 13, so the radii are 15, 13, 13 and 6.
    draw_circle(p, {x, t - c / 2}, c + 2, Color(26, 72, 32));
    draw_circle(p, {x - c / 3, t - c}, c, Color(40, 98, 44));
    draw_circle(p, {x + c / 3, t - c}, c, Color(40, 98, 44));
    draw_circle(p, {x - c / 4, t - c - c / 3}, std::max(2, c / 2), Color(68, 134, 64));
}

void draw_rock(SDL_Surface* p, int x, int y, Color base, int r) {
    // The base-coloured ellipse drawn over this one shares its top edge but is 1 px narrower at
    // either side and 1 px shorter, so a dark rim shows at the sides and bottom.
    draw_ellipse(p, {x - r, y - r / 2, 2 * r, r}, darken(base, 32));
    draw_ellipse(p, {x - r + 1, y - r / 2, 2 * r - 2, r - 1}, base);
    draw_line(p, {x - r / 2, y - 1}, {x, y - 2}, lighten(base, 24));
}

void draw_bush(SDL_Surface* p, int x, int y, Color base) {
    draw_circle(p, {x - 4, y}, 6, base);
    draw_circle(p, {x + 4, y}, 6, base);
    draw_circle(p, {x, y - 3}, 7, base);
    draw_circle(p, {x - 2, y - 4}, 3, lighten(base, 30));
}

}  // namespace

void draw_city_skyline(SDL_Surface* p, int width, int base_y, std::uint32_t seed) {
    static constexpr std::array<Color, 4> BUILDINGS{Color(58, 64, 82), Color(46, 52, 68),
                                                    Color(70, 76, 94), Color(52, 58, 76)};
    gfx::blend_fill_rect(p, {0, 0, width, base_y + 4}, Color(150, 170, 190, 40));
    // Sizes, colours, windows and rooftop posts all draw from this one sequence, so the same seed
    // repeats the skyline, and an added or dropped draw changes what comes after it.
    StepRandom rng(seed);
    // Starts left of the picture and goes on past its right edge, so the row seems to continue
    // beyond both.
    for (int x = -10; x < width + 10;) {
        const int bw = rng.range(26, 52);
        const int bh = rng.range(36, 92);
        const Color colour = BUILDINGS[static_cast<std::size_t>(rng.range(0, 3))];
        const SDL_Rect building{x, base_y - bh, bw, bh};
        const int left = building.x;
        const int right = building.x + bw;
        const int top = building.y;
        const int bottom = base_y;
        draw_rect(p, building, colour);
        draw_rect(p, building, Color(22, 24, 34), 1);
        // The margins keep the 3 by 4 windows inside the outline. A 26 by 36 building gets rows at
        // 6, 16 and 26 and columns at 5 and 14, six windows in all.
        for (int wy = top + 6; wy < bottom - 6; wy += 10) {
            for (int wx = left + 5; wx < right - 5; wx += 9) {
                const Color light = rng.fraction() < 0.4 ? Color(255, 226, 130) : Color(30, 34, 46);
                draw_rect(p, {wx, wy, 3, 4}, light);
            }
        }
        if (rng.fraction() < 0.3) {
            draw_rect(p, {left + bw / 2 - 2, top - 10, 4, 10}, colour);
        }
        x += bw + rng.range(2, 6);
    }
    draw_rect(p, {0, base_y, width, 3}, Color(34, 38, 50));
}

void draw_scenery(SDL_Surface* picture, const PlacedScenery& thing, const Palette& palette) {
    switch (thing.kind) {
        case SceneryKind::House:
            draw_house(picture, thing.x, thing.y, thing.look);
            break;
        case SceneryKind::Tree:
            draw_tree(picture, thing.x, thing.y, thing.look);
            break;
        case SceneryKind::Prop:
            if (thing.look.rock) {
                draw_rock(picture, thing.x, thing.y, palette.stone, thing.look.rock_radius);
            } else {
                draw_bush(picture, thing.x, thing.y, palette.edge);
            }
            break;
    }
}

void draw_platform(SDL_Surface* p, const SceneryRect& platform, const Palette& c, bool ice) {
    const SDL_Rect rect = sdl(platform);
    const int left = platform.x;
    const int right = platform.x + platform.w;
    const int top = platform.y;
    const int bottom = platform.y + platform.h;
    if (ice) {
        draw_rect(p, rect, c.stone, 0, 2);
        draw_rect(p, rect, c.outline, 2, 2);
        // Icicle lengths alternate 7, 4, 7 and hang below the platform's rectangle. On a platform
        // 40 wide, x takes left + 6, 16 and 26, giving three.
        int h = 7;
        for (int x = left + 6; x < right - 6; x += 10) {
            const std::array<gfx::Point, 3> icicle{
                {{x, bottom}, {x + 5, bottom}, {x + 2, bottom + h}}};
            draw_polygon(p, icicle, c.outline);
            h = h == 7 ? 4 : 7;
        }
        draw_line(p, {left + 4, top + 3}, {right - 4, top + 3}, c.speck, 2);
        return;
    }
    draw_rect(p, rect, c.stone, 0, 4);
    draw_rect(p, rect, c.outline, 2, 4);
    for (int x = left; x < right; x += 24) {
        draw_line(p, {x + 6, top + 5}, {x + 12, top + 5}, c.speck, 2);
    }
}

}  // namespace kelvaro::world
