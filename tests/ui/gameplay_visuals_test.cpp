/*
 * Tests for the painted map worlds: the palette and seed lookups, the pixels and hitboxes of a
 * render, and the one-entry cache that serves them. The world tests get an entry through render(),
 * then probe single pixels of its picture and check its hitboxes as plain geometry. The cache
 * tests count renders after a chosen series of requests, then let three threads share one cache.
 * Fixed sample positions follow from the default 900 by 700 window with an 84 px bar, so a layout
 * change moves them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gfx/compositing.h"
#include "gfx/surface.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro::gfx {
// GoogleTest prints a value through an operator<< found by argument-dependent lookup; without one,
// a failed colour check would show raw bytes. The int casts keep channels from printing as
// characters.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}
}  // namespace kelvaro::gfx

namespace kelvaro {

// Lets failed overlap checks and hitbox list comparisons show coordinates.
inline std::ostream& operator<<(std::ostream& out, const SceneryRect& r) {
    return out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

namespace {

using gfx::get_pixel;

// Both surfaces must be non-null. The size check has to come first, because the loops take their
// bounds from a and read b at the same coordinates.
bool same_pixels(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) {
        return false;
    }
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (get_pixel(a, x, y) != get_pixel(b, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Calls the renderer directly instead of through a BackgroundCache, so the determinism test can
// ask twice for one key. The defaults leave a play area 700 - 84 = 616 px high.
std::shared_ptr<const WorldEntry> render(const std::string& map, int w = 900, int h = 700,
                                         int bar = 84) {
    return _render_game_world(WorldKey{w, h, map, bar});
}

// The moon row repeats the values of the grass row, so both names must resolve alike.
TEST(MapTables, PalettesAndGroundStylesFollowTheMapName) {
    struct Case {
        const char* map;
        Color top;
        Color dirt_dark;
        const char* style;
    };
    const Case cases[] = {
        {"grass", Color(78, 156, 74), Color(34, 92, 40), "grass"},
        {"desert", Color(222, 182, 96), Color(70, 45, 30), "sand"},
        {"zombie", Color(58, 76, 54), Color(16, 24, 22), "grass"},
        {"snow", Color(238, 244, 252), Color(178, 198, 222), "ice"},
        {"lava", Color(74, 28, 22), Color(22, 10, 8), "rock_glow"},
        {"forest", Color(54, 96, 50), Color(18, 34, 20), "grass"},
        {"cyber", Color(30, 34, 56), Color(12, 13, 24), "metal_neon"},
        {"beach", Color(240, 218, 160), Color(196, 166, 110), "sand"},
        {"swamp", Color(66, 82, 46), Color(24, 30, 18), "muck"},
        {"cave", Color(54, 50, 64), Color(22, 20, 28), "rock"},
        {"space", Color(40, 36, 60), Color(14, 12, 26), "metal"},
        {"autumn", Color(86, 108, 52), Color(40, 54, 22), "grass"},
        {"pvp", Color(44, 46, 58), Color(18, 19, 26), "metal_neon"},
        {"moon", Color(78, 156, 74), Color(34, 92, 40), "grass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        EXPECT_EQ(map_palette(c.map).top, c.top);
        EXPECT_EQ(map_palette(c.map).dirt_dark, c.dirt_dark);
        EXPECT_EQ(ground_style(c.map), c.style);
    }
}

TEST(MapTables, SeedsAreStableAndBelowTheModulus) {
    // FNV-1a of "grass" is fixed by the algorithm, so this pins the hash across machines.
    EXPECT_EQ(stable_string_hash(""), 2166136261u);
    // One byte means one round: the offset basis xor 0x61, times the FNV prime 16777619, modulo
    // 2^32.
    EXPECT_EQ(stable_string_hash("a"), 0xe40c292cu);
    for (std::string_view map : ALL_MAPS) {
        EXPECT_LT(ground_seed(map), 9973u);
        EXPECT_LT(step_seed("houses", map), 9973u);
        // Different step names could still collide after the modulus, so the pair is checked for
        // each real map.
        EXPECT_NE(step_seed("houses", map), step_seed("trees", map)) << map;
    }
    EXPECT_NE(ground_seed("grass"), ground_seed("snow"));
}

TEST(MapWorld, EveryMapIsDeterministicAndDiffersFromTheOthers) {
    std::vector<std::shared_ptr<const WorldEntry>> worlds;
    for (std::string_view map : ALL_MAPS) {
        SCOPED_TRACE(map);
        auto first = render(std::string(map));
        auto second = render(std::string(map));
        // An ASSERT, because the lines after it dereference the picture.
        ASSERT_TRUE(first->picture);
        EXPECT_EQ(first->picture->w, 900);
        EXPECT_EQ(first->picture->h, 700);
        EXPECT_FALSE(gfx::has_alpha_channel(first->picture.get())) << "the picture is opaque";
        EXPECT_TRUE(same_pixels(first->picture.get(), second->picture.get()));
        EXPECT_EQ(first->hitboxes, second->hitboxes);
        for (const auto& other : worlds) {
            EXPECT_FALSE(same_pixels(first->picture.get(), other->picture.get()))
                << "same picture as " << other->key.map_name;
        }
        // Added only after the comparison loop, otherwise the map would be compared with itself
        // and fail.
        worlds.push_back(first);
    }
}

TEST(MapWorld, BottomStripSkylineBandAndPlatformsSitWhereTheLayoutSays) {
    for (std::string_view map : ALL_MAPS) {
        SCOPED_TRACE(map);
        const world::Palette palette = map_palette(map);
        auto world = render(std::string(map));
        SDL_Surface* p = world->picture.get();
        // The strip starts at 700 - 84 = 616: three rows of edge colour, 616 to 618, then dark
        // dirt from 619 down to the last row.
        for (int y = 616; y < 619; ++y) {
            EXPECT_EQ(get_pixel(p, 450, y), palette.edge.opaque());
        }
        EXPECT_EQ(get_pixel(p, 450, 619), palette.dirt_dark.opaque());
        EXPECT_EQ(get_pixel(p, 899, 699), palette.dirt_dark.opaque());
        // The horizon band at the skyline's base, at the left edge where no scenery reaches.
        EXPECT_EQ(get_pixel(p, 1, 111), Color(34, 38, 50));
        // The platforms of the default window: (90, 184), (558, 147), (342, 295); inside each
        // slab, away from dashes and the outline, lies the stone fill.
        EXPECT_EQ(get_pixel(p, 110, 196), palette.stone.opaque());
        // Each fill sample lies 12 px below its platform's top: 184 + 12 = 196, 147 + 12 = 159 and
        // 295 + 12 = 307.
        EXPECT_EQ(get_pixel(p, 570, 159), palette.stone.opaque());
        EXPECT_EQ(get_pixel(p, 360, 307), palette.stone.opaque());
        EXPECT_EQ(get_pixel(p, 90, 193), palette.outline.opaque()) << "2 px outline";
    }
    const world::Palette snow = map_palette("snow");
    auto snow_world = render("snow");
    // An icicle hangs under the first platform's bottom edge on "snow" only.
    EXPECT_EQ(get_pixel(snow_world->picture.get(), 98, 204), snow.outline.opaque());
}

TEST(MapWorld, WithoutABottomBarTheGroundCoversTheWholeHeight) {
    // With a bar of 0 the play area is all 700 rows, so the last row must show neither of the two
    // strip colours.
    auto world = render("grass", 900, 700, 0);
    const Color bottom_left = get_pixel(world->picture.get(), 450, 699);
    EXPECT_NE(bottom_left, map_palette("grass").dirt_dark.opaque());
    EXPECT_NE(bottom_left, map_palette("grass").edge.opaque());
}

TEST(MapWorld, SceneryFollowsTheCountsAndKeepsClearOfPlatformsAndTheStartSquare) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{900, 700}, Size{1920, 1080}, Size{1280, 720}, Size{640, 480}}) {
        for (std::string_view map : ALL_MAPS) {
            SCOPED_TRACE(std::string(map) + " " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            auto world = render(std::string(map), size.w, size.h);
            const int play_height = size.h - 84;
            // The platforms are laid out from the play height, with the bar already taken off,
            // while the start square takes the full height and the bar separately. Mixing these up
            // would shift the areas the scenery must avoid.
            const auto platforms = world_platforms(size.w, play_height);
            const SceneryRect start = player_start_square(size.w, size.h, 84);
            // One house per 300 px of width, held between 1 and 4: 640 gives 2, 900 gives 3, and
            // 1920 gives 6, cut to 4. It is checked as a ceiling, so a render may place fewer.
            const int houses_wanted = std::max(1, std::min(4, size.w / 300));
            int houses = 0;
            int trees = 0;
            for (const SceneryRect& r : world->hitboxes) {
                EXPECT_FALSE(r.overlaps(start)) << r;
                for (const SceneryRect& platform : platforms) {
                    EXPECT_FALSE(r.overlaps(platform)) << r;
                }
                // A hitbox carries no kind, so its size tells a house (52 by 56) from a tree (32
                // by 38). A house met after any tree fails the order check.
                if (r.w == 52 && r.h == 56) {
                    EXPECT_EQ(trees, 0) << "houses come first";
                    ++houses;
                } else {
                    EXPECT_EQ(r.w, 32);
                    EXPECT_EQ(r.h, 38);
                    ++trees;
                }
            }
            EXPECT_GE(houses, 1);
            EXPECT_LE(houses, houses_wanted);
            if (ground_style(map) == "grass") {
                EXPECT_GT(trees, 0);
                // The ceiling grows with the play area. At 900 by 700 it is 900 * (616 - 130) /
                // 26000 = 16; at 640 by 480 the division gives 6, the same as the minimum.
                EXPECT_LE(trees, std::max(6, size.w * std::max(1, play_height - 130) / 26000));
            } else {
                EXPECT_EQ(trees, 0) << "only grass-style maps grow trees";
            }
            // Starting j at i + 1 visits each pair once and never tests a box against itself.
            for (std::size_t i = 0; i < world->hitboxes.size(); ++i) {
                for (std::size_t j = i + 1; j < world->hitboxes.size(); ++j) {
                    EXPECT_FALSE(world->hitboxes[i].overlaps(world->hitboxes[j]));
                }
            }
        }
    }
}

TEST(MapWorld, UnknownMapsAreDrawnAsGrassWithTrees) {
    auto world = render("no-such-map");
    // Width 32 marks a tree, and trees grow only on grass-style ground, so finding one shows that
    // the unknown name got that style.
    const bool has_tree = std::any_of(world->hitboxes.begin(), world->hitboxes.end(),
                                      [](const SceneryRect& r) { return r.w == 32; });
    EXPECT_TRUE(has_tree);
    EXPECT_EQ(get_pixel(world->picture.get(), 450, 699), map_palette("grass").dirt_dark.opaque());
}

TEST(BackgroundCache, HoldsOneEntryAndHandsOutCopies) {
    BackgroundCache cache;
    gfx::SurfacePtr window = gfx::make_opaque_surface(900, 700);
    draw_game_world(cache, window.get(), 900, 700, "snow", 84);
    EXPECT_EQ(cache.renders(), 1);
    draw_game_world(cache, window.get(), 900, 700, "snow", 84);
    // Asking for hitboxes uses the same entry as drawing, so it adds no render here.
    get_scenery_hitboxes(cache, 900, 700, "snow", 84);
    EXPECT_EQ(cache.renders(), 1) << "same key: copied, not rendered";
    EXPECT_TRUE(same_pixels(window.get(), cache.peek()->picture.get()));

    draw_game_world(cache, window.get(), 900, 700, "grass", 84);
    draw_game_world(cache, window.get(), 900, 700, "snow", 84);
    EXPECT_EQ(cache.renders(), 3) << "one entry: snow, grass, snow renders snow twice";
    // A hitbox request alone also renders and replaces the entry when its key differs.
    get_scenery_hitboxes(cache, 1000, 700, "snow", 84);
    EXPECT_EQ(cache.renders(), 4) << "a new window size is a new key";
    EXPECT_EQ(cache.peek()->key.width, 1000);

    // The caller's list is emptied and refilled; the next request must still return the old boxes,
    // so the cache cannot be sharing its own vector.
    std::vector<SceneryRect> mine = get_scenery_hitboxes(cache, 1000, 700, "snow", 84);
    const std::vector<SceneryRect> before = mine;
    mine.clear();
    mine.push_back({0, 0, 1, 1});
    EXPECT_EQ(get_scenery_hitboxes(cache, 1000, 700, "snow", 84), before);
}

// Grass and lava requests keep replacing the single entry while other threads read it. A torn or
// mismatched entry would show up as hitboxes that differ from those rendered beforehand.
TEST(BackgroundCache, TwoThreadsAskingAtOnceGetCompleteConsistentEntries) {
    BackgroundCache cache;
    const auto grass = render("grass")->hitboxes;
    const auto lava = render("lava")->hitboxes;
    std::atomic<bool> wrong{false};
    // The lambda holds cache and wrong by reference, so both must outlive the threads. Mismatches
    // go into an atomic flag because two workers may set it at once.
    auto worker = [&](const std::string& map, const std::vector<SceneryRect>& expected) {
        for (int i = 0; i < 6; ++i) {
            if (get_scenery_hitboxes(cache, 900, 700, map, 84) != expected) {
                wrong = true;
            }
        }
    };
    std::thread a(worker, "grass", grass);
    std::thread b(worker, "lava", lava);
    gfx::SurfacePtr window = gfx::make_opaque_surface(900, 700);
    // The main thread is a third user of the cache, and the only one that touches the window
    // surface.
    for (int i = 0; i < 4; ++i) {
        draw_game_world(cache, window.get(), 900, 700, "grass", 84);
    }
    // Both joins must come before the flag is read, and before the thread objects are destroyed,
    // since destroying a joinable std::thread ends the program.
    a.join();
    b.join();
    EXPECT_FALSE(wrong);
}

}  // namespace
}  // namespace kelvaro
