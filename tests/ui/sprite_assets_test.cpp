/*
 * Checks the 16 by 16 player, enemy and hat sprites and the 28 by 28 power-up chest pixel by
 * pixel, together with the caches in SpriteAssets. Shape tests list Probe points and pass them to
 * expect_probes(); cache tests compare the returned surface pointers, so equality there means the
 * very same surface and not just equal pixels. Most tests start with their own SpriteAssets, which
 * keeps cache counts independent of test order.
 */
#include "ui/sprite_assets.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "ui/power_up_sprite.h"

namespace kelvaro::gfx {
// The gameplay visuals test defines this same operator. It must stay inline with an identical
// body, or linking both into one program would break the one-definition rule.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}
}  // namespace kelvaro::gfx

namespace kelvaro {
namespace {

// Alpha is part of the comparison, so an untouched pixel must be zero in all four channels, not
// merely invisible.
constexpr Color CLEAR(0, 0, 0, 0);

// One sprite coordinate and the exact colour, alpha included, expected there.
struct Probe {
    int x, y;
    Color expected;
};

// The null check is an ASSERT, which returns from this helper only; the calling test carries on.
// Wrong pixels are EXPECT failures, so a single run reports each bad probe with its position.
void expect_probes(SDL_Surface* sprite, const std::vector<Probe>& probes, const std::string& what) {
    ASSERT_NE(sprite, nullptr) << what;
    for (const Probe& p : probes) {
        EXPECT_EQ(gfx::get_pixel(sprite, p.x, p.y), p.expected)
            << what << " at (" << p.x << ", " << p.y << ")";
    }
}

TEST(PlayerSprite, YellowFigureMatchesItsRectangles) {
    SpriteAssets assets;
    gfx::SurfacePtr sprite = create_player_sprite(assets, player_color("yellow"));
    ASSERT_EQ(sprite->w, 16);
    ASSERT_EQ(sprite->h, 16);
    const Color outline(18, 22, 32);
    // The shades hang on the chosen colour. For yellow, the highlight keeps 255 in red and green
    // and lifts blue from 0 to 38, while the legs drop 255 to 200 and leave blue at 0. The face
    // and outline colours are fixed. Clear probes between the legs and beside the arm pin the
    // silhouette.
    expect_probes(sprite.get(),
                  {
                      {0, 0, CLEAR},
                      {4, 0, CLEAR},
                      {5, 1, outline},               // head outline
                      {7, 3, Color(246, 199, 154)},  // face
                      {3, 6, outline},               // body outline
                      {8, 10, Color(255, 255, 0)},   // body
                      {6, 8, Color(255, 255, 38)},   // highlight
                      {1, 9, outline},               // left arm
                      {14, 9, outline},              // right arm
                      {15, 7, CLEAR},
                      {6, 13, Color(200, 200, 0)},   // left leg
                      {10, 14, Color(200, 200, 0)},  // right leg
                      {6, 15, outline},              // left foot
                      {11, 15, outline},             // right foot
                      {8, 14, CLEAR},                // between the legs
                  },
                  "yellow player");
}

TEST(PlayerSprite, CachesPerColourForTheThirtyTwoMostRecent) {
    SpriteAssets assets;
    gfx::SurfacePtr first = create_player_sprite(assets, Color(1, 2, 3));
    // Pointer equality: the second request must return the cached surface, not an equal redraw.
    EXPECT_EQ(create_player_sprite(assets, Color(1, 2, 3)), first);
    // These 32 new colours make 33 in total, one more than the cache keeps, so the oldest, (1, 2,
    // 3), has to go.
    for (int i = 0; i < 32; ++i) {
        create_player_sprite(assets, Color(10, i, 0));
    }
    EXPECT_EQ(assets.player_sprites.size(), 32u);
    // Holding first keeps the old surface alive, so a redrawn one cannot reuse its address and
    // pass for the same sprite.
    EXPECT_NE(create_player_sprite(assets, Color(1, 2, 3)), first) << "evicted and redrawn";
    // Default colour of a bare call.
    EXPECT_EQ(gfx::get_pixel(create_player_sprite(assets).get(), 8, 10), Color(0, 100, 255));
}

// Pixel (8, 10) lies on the body, which carries the player colour unshaded, so one probe is enough
// to identify the colour.
TEST(PlayerSprite, UpdateFollowsTheColourNameWithBlueForUnknownNames) {
    SpriteAssets assets = create_sprite_assets("purple");
    EXPECT_EQ(gfx::get_pixel(assets.player_sprite.get(), 8, 10), Color(128, 0, 128));
    update_player_sprite(assets, "teal");
    // A name that is not in the colour table gives pure blue, which differs from the (0, 100, 255)
    // used when no colour is passed at all.
    EXPECT_EQ(gfx::get_pixel(assets.player_sprite.get(), 8, 10), Color(0, 0, 255));
    update_player_sprite(assets, "orange");
    EXPECT_EQ(gfx::get_pixel(assets.player_sprite.get(), 8, 10), Color(255, 165, 0));
    // The current sprite is the cached surface itself, so drawing onto it would also change what
    // later callers with that colour receive.
    EXPECT_EQ(assets.player_sprite, create_player_sprite(assets, Color(255, 165, 0)));
}

TEST(PlayerSprite, ScaledSpriteIsCachedAndMadeOfCrispBlocks) {
    SpriteAssets assets;
    const Color red = player_color("red");
    gfx::SurfacePtr source = create_player_sprite(assets, red);
    for (int size : {32, 64}) {
        gfx::SurfacePtr scaled = get_scaled_player_sprite(assets, red, size);
        ASSERT_EQ(scaled->w, size);
        EXPECT_EQ(get_scaled_player_sprite(assets, red, size), scaled);
        // Each source pixel becomes a square block: 32 / 16 = 2 px and 64 / 16 = 4 px. At size 32,
        // pixel (5, 7) must equal source pixel (2, 3), so any smoothing between blocks fails.
        const int block = size / 16;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // An ASSERT, so a wrong scale stops at the first bad pixel instead of reporting up
                // to 4096 of them.
                ASSERT_EQ(gfx::get_pixel(scaled.get(), x, y),
                          gfx::get_pixel(source.get(), x / block, y / block));
            }
        }
    }
    // One entry per size; the repeated requests above added none.
    EXPECT_EQ(assets._scaled_player_sprite_cache.size(), 2u);
}

TEST(ColourHelpers, ColorMapOrderAndClampedShades) {
    // The loop below runs to color_map.size() and indexes this list, so a colour added to the
    // table needs its name added here in the same place.
    const char* names[] = {"blue", "red", "yellow", "purple", "orange"};
    for (std::size_t i = 0; i < color_map.size(); ++i) {
        EXPECT_EQ(color_map[i].name, names[i]);
    }
    EXPECT_EQ(player_color("red"), Color(255, 0, 0));
    EXPECT_EQ(player_color(""), Color(0, 0, 255));
    // The default step down is 45 per channel, stopping at 0: 255 becomes 210, 30 becomes 0 and
    // 100 becomes 55.
    EXPECT_EQ(_darker(Color(255, 30, 100)), Color(210, 0, 55));
    // The default step up is 35, stopping at 255: 240 becomes 255, 0 becomes 35 and 100 becomes
    // 135.
    EXPECT_EQ(_lighter(Color(240, 0, 100)), Color(255, 35, 135));
    // An explicit step replaces the default. This input is the forest enemy's body colour, and the
    // result is the colour of that enemy's marks below.
    EXPECT_EQ(_lighter(Color(54, 96, 42), 30), Color(84, 126, 72));
}

// One enemy variant. The four colours are positional in the tables below, in the order outline,
// head, body, eyes, so swapping two still compiles but checks the wrong parts. The marks are extra
// probes for details that only this variant has.
struct EnemyCase {
    const char* name;
    gfx::SurfacePtr (*make)();
    Color outline, head, body, eyes;
    std::vector<Probe> marks;
};

TEST(EnemySprites, EveryVariantHasItsColoursAndMarks) {
    const std::vector<EnemyCase> cases = {
        {"enemy",
         create_enemy_sprite,
         {32, 8, 12},
         {140, 18, 28},
         {220, 48, 58},
         {255, 112, 112},
         {}},
        {"zombie",
         create_zombie_sprite,
         {13, 26, 17},
         {31, 76, 42},
         {61, 132, 70},
         {210, 255, 170},
         {}},
        {"snow",
         create_snow_enemy_sprite,
         {30, 45, 70},
         {110, 160, 200},
         {170, 215, 240},
         {220, 245, 255},
         {}},
        {"lava",
         create_lava_enemy_sprite,
         {40, 14, 8},
         {58, 28, 18},
         {90, 46, 30},
         {255, 140, 30},
         // The stripe (row 9) lies above the lower band; the dot sits on the band.
         {{5, 9, {255, 140, 30}},
          {10, 9, {255, 140, 30}},
          {7, 12, {255, 140, 30}},
          {8, 12, {255, 140, 30}},
          {6, 12, {58, 28, 18}}}},
        {"forest",
         create_forest_enemy_sprite,
         {20, 30, 14},
         {90, 64, 38},
         {54, 96, 42},
         {255, 224, 120},
         {{4, 8, {84, 126, 72}},
          {5, 9, {84, 126, 72}},
          {10, 8, {84, 126, 72}},
          {11, 9, {84, 126, 72}}}},
        {"cyber",
         create_cyber_enemy_sprite,
         {10, 10, 22},
         {38, 40, 58},
         {60, 64, 88},
         {80, 230, 255},
         {{7, 8, {80, 230, 255}}, {8, 12, {80, 230, 255}}, {9, 12, {38, 40, 58}}}},
        {"beach",
         create_beach_enemy_sprite,
         {60, 40, 20},
         {170, 100, 50},
         {220, 140, 70},
         {255, 240, 200},
         {}},
        {"swamp",
         create_swamp_enemy_sprite,
         {20, 28, 16},
         {46, 58, 30},
         {74, 90, 50},
         {200, 255, 140},
         {}},
        {"cave",
         create_cave_enemy_sprite,
         {14, 12, 20},
         {58, 54, 70},
         {90, 84, 104},
         {210, 190, 255},
         {}},
        {"space",
         create_space_enemy_sprite,
         {10, 10, 26},
         {70, 64, 140},
         {120, 110, 200},
         {160, 255, 255},
         {{7, 9, {160, 255, 255}}, {8, 10, {160, 255, 255}}}},
        {"autumn",
         create_autumn_enemy_sprite,
         {50, 28, 10},
         {150, 80, 30},
         {200, 110, 40},
         {255, 220, 140},
         {}},
    };
    for (const EnemyCase& c : cases) {
        gfx::SurfacePtr sprite = c.make();
        ASSERT_EQ(sprite->w, 16);
        // The variants share one figure, so these points hold for each of them with only the
        // colours swapped. The head colour is expected twice, on the head and again at (6, 13) low
        // on the body. The clear points around the arms and corners pin the silhouette.
        std::vector<Probe> probes = {
            {0, 0, CLEAR},       {3, 1, CLEAR},       {4, 1, c.outline},  {11, 6, c.outline},
            {6, 2, c.head},      {5, 3, c.eyes},      {6, 3, c.eyes},     {9, 3, c.eyes},
            {10, 3, c.eyes},     {7, 3, c.head},      {3, 7, c.outline},  {11, 10, c.body},
            {4, 13, c.body},     {6, 13, c.head},     {8, 14, c.outline}, {1, 9, c.outline},
            {14, 10, c.outline}, {1, 7, CLEAR},       {0, 9, CLEAR},      {15, 15, CLEAR},
            {2, 14, c.outline},  {13, 14, c.outline},
        };
        // Marks are painted over the body and can cover these two points: (5, 9) is a mark on lava
        // and forest, and (7, 9) is one on space. Plain body colour is therefore expected only for
        // variants without marks.
        if (c.marks.empty()) {
            probes.push_back({5, 9, c.body});
            probes.push_back({7, 9, c.body});
        }
        // Added last, so the variant's own details are checked on top of the shared figure.
        probes.insert(probes.end(), c.marks.begin(), c.marks.end());
        expect_probes(sprite.get(), probes, c.name);
    }
}

// Each named map must return its own member of the set, so two maps wired to each other's sprite
// would fail here even if both sprites were drawn correctly.
TEST(EnemySprites, MapsPickTheirSprite) {
    const EnemySprites sprites = create_enemy_sprites();
    EXPECT_EQ(enemy_sprite_for_map(sprites, "zombie"), sprites.zombie_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "snow"), sprites.snow_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "lava"), sprites.lava_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "forest"), sprites.forest_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "cyber"), sprites.cyber_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "beach"), sprites.beach_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "swamp"), sprites.swamp_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "cave"), sprites.cave_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "space"), sprites.space_enemy_sprite);
    EXPECT_EQ(enemy_sprite_for_map(sprites, "autumn"), sprites.autumn_enemy_sprite);
    // Names without an enemy of their own, the empty name included, fall back to the plain enemy
    // sprite.
    for (const char* map : {"grass", "desert", "pvp", "moon", ""}) {
        EXPECT_EQ(enemy_sprite_for_map(sprites, map), sprites.enemy_sprite) << map;
    }
}

TEST(HatSprites, EveryHatHasItsShapes) {
    // Clear probes matter as much as coloured ones: for the halo, (7, 1) and (8, 2) must stay
    // empty inside the lit points around them, which makes it a ring and not a filled disc.
    struct HatCase {
        const char* key;
        std::vector<Probe> probes;
    };
    // The rows must stay in the order of HAT_KEYS, because the loop below pairs the two lists by
    // index.
    const std::vector<HatCase> cases = {
        {"hat_sun",
         {{8, 6, {240, 200, 80}},
          {7, 1, {220, 170, 50}},
          {8, 3, {220, 170, 50}},
          {5, 0, CLEAR},
          {0, 5, CLEAR},
          {8, 9, CLEAR}}},
        {"hat_shades",
         {{5, 6, {20, 20, 28}},
          {11, 7, {20, 20, 28}},
          {7, 6, {20, 20, 28}},
          {8, 5, CLEAR},
          {8, 7, CLEAR}}},
        {"hat_visor", {{8, 3, {255, 140, 140}}, {8, 4, {220, 100, 100}}, {8, 1, CLEAR}}},
        {"hat_straw",
         {{0, 5, {220, 190, 120}}, {4, 3, {180, 60, 60}}, {7, 2, {190, 160, 100}}, {5, 0, CLEAR}}},
        {"hat_cap", {{6, 3, {70, 110, 220}}, {13, 5, {50, 85, 190}}, {14, 2, CLEAR}}},
        {"hat_bandana", {{8, 2, {200, 50, 60}}, {15, 6, {200, 50, 60}}, {8, 6, CLEAR}}},
        {"hat_pirate",
         {{8, 2, {240, 240, 240}}, {4, 3, {30, 30, 34}}, {8, 0, {30, 30, 34}}, {8, 5, CLEAR}}},
        {"hat_flower",
         {{3, 3, {255, 230, 100}},
          {3, 1, {255, 160, 200}},
          {7, 4, {90, 160, 70}},
          {14, 4, {90, 160, 70}},
          {15, 4, CLEAR}}},
        {"hat_headband", {{8, 3, {230, 60, 60}}, {14, 6, {230, 60, 60}}, {8, 5, CLEAR}}},
        {"hat_cowboy", {{8, 0, {120, 78, 36}}, {0, 4, {150, 100, 50}}, {0, 2, CLEAR}}},
        {"hat_tophat",
         {{5, 1, {20, 20, 24}},
          {5, 2, {200, 50, 50}},
          {3, 3, {20, 20, 24}},
          {8, 3, {20, 20, 24}},
          {8, 5, CLEAR}}},
        {"hat_beanie", {{8, 1, {90, 60, 160}}, {8, 5, {60, 40, 120}}, {3, 1, CLEAR}}},
        {"hat_crown",
         {{8, 0, {255, 215, 60}},
          {8, 2, {220, 50, 60}},
          {2, 6, {255, 215, 60}},
          {6, 1, CLEAR},
          {8, 7, CLEAR}}},
        {"hat_halo",
         {{7, 0, {255, 245, 180}},
          {3, 1, {255, 245, 180}},
          {12, 2, {255, 245, 180}},
          {7, 1, CLEAR},
          {8, 2, CLEAR},
          {2, 1, CLEAR}}},
        {"hat_horns",
         {{4, 0, {60, 20, 20}}, {12, 0, {60, 20, 20}}, {3, 4, {60, 20, 20}}, {8, 3, CLEAR}}},
        {"hat_propeller",
         {{6, 4, {230, 200, 60}}, {8, 2, {200, 200, 210}}, {8, 1, {200, 200, 210}}, {8, 7, CLEAR}}},
        {"hat_bow",
         {{3, 4, {230, 90, 150}},
          {13, 4, {230, 90, 150}},
          {7, 3, {200, 60, 120}},
          {8, 4, {200, 60, 120}},
          {3, 0, CLEAR}}},
        {"hat_scarf", {{8, 3, {240, 190, 90}}, {3, 7, {220, 160, 60}}, {10, 7, CLEAR}}},
        {"hat_mohawk",
         {{7, 0, {255, 60, 150}}, {8, 4, {255, 60, 150}}, {6, 0, CLEAR}, {7, 5, CLEAR}}},
        {"hat_headphones",
         {{2, 7, {40, 40, 45}},
          {12, 8, {40, 40, 45}},
          {7, 0, {40, 40, 45}},
          {3, 3, {40, 40, 45}},
          {8, 3, CLEAR},
          {8, 6, CLEAR}}},
    };
    // Checked before the loop, which indexes HAT_KEYS by case number. It also makes a newly added
    // hat fail until it gets a row here.
    ASSERT_EQ(cases.size(), HAT_KEYS.size());
    SpriteAssets assets;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(HAT_KEYS[i], cases[i].key);
        gfx::SurfacePtr hat = create_hat_sprite(assets, cases[i].key);
        // The size is asserted first because the probes and the scan below read fixed coordinates
        // of a 16 by 16 surface.
        ASSERT_EQ(hat->w, 16);
        ASSERT_EQ(hat->h, 16);
        expect_probes(hat.get(), cases[i].probes, cases[i].key);
        // Hats sit on the head: nothing below row 9.
        for (int y = 10; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(gfx::get_pixel(hat.get(), x, y), CLEAR) << cases[i].key;
            }
        }
    }
}

TEST(HatSprites, UnknownKeyIsTransparentAndHatsAreCached) {
    SpriteAssets assets;
    // An unknown key still yields a real surface that can be drawn without effect, so callers need
    // no special case for it.
    gfx::SurfacePtr none = create_hat_sprite(assets, "hat_unknown");
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(gfx::get_pixel(none.get(), x, y), CLEAR);
        }
    }
    gfx::SurfacePtr crown = create_hat_sprite(assets, "hat_crown");
    EXPECT_EQ(create_hat_sprite(assets, "hat_crown"), crown);
    // Unknown keys take up cache entries too. With the first unknown key and the crown, 42
    // different keys have been requested, of which 32 may remain.
    for (int i = 0; i < 40; ++i) {
        create_hat_sprite(assets, "hat_other_" + std::to_string(i));
    }
    EXPECT_EQ(assets.hat_sprites.size(), 32u);
}

// Only the lock plate is checked against the power-up's kind; the wood, bands and shadow are
// probed on the shield chest alone.
TEST(PowerUpSprite, ChestHasItsWoodLockPlateAndUnblendedHighlight) {
    gfx::SurfacePtr chest = create_power_up_sprite("shield");
    ASSERT_EQ(chest->w, 28);
    ASSERT_EQ(chest->h, 28);
    const Color band(58, 58, 64);
    const Color band_dark(35, 35, 40);
    // The highlight pixels must hold white with alpha 90 as stored, replacing the wood or band
    // beneath them. Had they been blended, they would come out as an opaque lighter brown or grey.
    // The shadow likewise keeps its alpha of 110, so it mixes with whatever the chest is later
    // drawn on.
    expect_probes(chest.get(),
                  {
                      {12, 17, Color(0, 100, 255)},  // lock plate
                      {14, 15, Color(25, 25, 30)},   // keyhole
                      {10, 15, Color(25, 25, 30)},   // plate outline
                      {20, 8, Color(150, 100, 48)},  // lid
                      {20, 13, band},                // lid band
                      {20, 16, Color(92, 58, 26)},   // base
                      {20, 18, band},                // base band
                      {20, 6, band_dark},            // lid outline
                      {14, 20, band_dark},           // base outline
                      {24, 20, CLEAR},               // rounded base corner
                      {5, 9, Color(255, 255, 255, 90)},
                      {6, 13, Color(255, 255, 255, 90)},
                      {14, 24, Color(0, 0, 0, 110)},  // ground shadow
                      {0, 20, CLEAR},
                      {14, 2, CLEAR},
                  },
                  "shield chest");
    // Point (12, 17) is on the lock plate, beside the keyhole. An unknown kind gives a white plate
    // instead of failing.
    EXPECT_EQ(gfx::get_pixel(create_power_up_sprite("mystery").get(), 12, 17),
              Color(255, 255, 255));
    EXPECT_EQ(gfx::get_pixel(create_power_up_sprite("health").get(), 12, 17), Color(0, 255, 0));
    // Both temporaries live until the comparison ends, so different pointers prove two separate
    // surfaces. Each call draws a new chest, and a caller wanting to reuse one has to keep it.
    EXPECT_NE(create_power_up_sprite("health"), create_power_up_sprite("health")) << "not cached";
}

}  // namespace
}  // namespace kelvaro
