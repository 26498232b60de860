#include <gtest/gtest.h>

#include "match/map_scenery.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro {
namespace {

struct Size {
    int w;
    int h;
    int bottom_bar;
};

// The scenery a match plays against is worked out without painting; it must be exactly what
// the painted map world holds, on every map and at the sizes windows come in.
TEST(MapScenery, ThePurePlacementHasThePaintedWorldsHitboxesOnEveryMap) {
    const Size sizes[] = {{900, 700, 84}, {1920, 1080, 84}, {1366, 768, 84}, {640, 480, 0}};
    for (const std::string_view map : ALL_MAPS) {
        for (const Size& size : sizes) {
            const auto painted =
                _render_game_world(WorldKey{size.w, size.h, std::string(map), size.bottom_bar});
            const MapScenery planned = plan_map_scenery(size.w, size.h, map, size.bottom_bar);
            EXPECT_EQ(planned.hitboxes(), painted->hitboxes) << map << " at " << size.w;
            EXPECT_FALSE(planned.props.empty()) << map;
            EXPECT_EQ(planned.trees.empty(), ground_style(map) != "grass") << map;
        }
    }
}

TEST(MapScenery, EachThingsLookStaysInsideItsTables) {
    for (const std::string_view map : ALL_MAPS) {
        const MapScenery planned = plan_map_scenery(1920, 1080, map, 84);
        for (const PlacedScenery& house : planned.houses) {
            EXPECT_GE(house.look.wall, 0);
            EXPECT_LE(house.look.wall, 4);
            EXPECT_GE(house.look.roof, 0);
            EXPECT_LE(house.look.roof, 4);
            EXPECT_GE(house.look.scale, 0.85);
            EXPECT_LT(house.look.scale, 1.35);
        }
        for (const PlacedScenery& prop : planned.props) {
            if (prop.look.rock) {
                EXPECT_GE(prop.look.rock_radius, 4);
                EXPECT_LE(prop.look.rock_radius, 8);
            }
        }
    }
}

}  // namespace
}  // namespace kelvaro
