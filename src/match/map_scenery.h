#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "match/field_geometry.h"

// Where a map world's houses, trees and props stand and how each looks, worked out without
// drawing anything: the map picture paints exactly this, and a match needs only the solid
// footprints (houses and trees) as its scenery.
namespace kelvaro {

enum class SceneryKind { House, Tree, Prop };

// The choices of one thing's look, drawn from its step's generator in the order its painting
// uses them.
struct SceneryLook {
    double scale = 1.0;         // houses and trees
    int wall = 0;               // house wall colour, 0..4
    int roof = 0;               // house roof colour, 0..4
    bool chimney = false;       // house
    bool warm_windows = false;  // house: lit windows, else sky-blue glass
    bool rock = false;          // prop: a rock, else a bush
    int rock_radius = 0;        // 4..8
};

struct PlacedScenery {
    SceneryKind kind = SceneryKind::Prop;
    int x = 0;  // the foot of the thing
    int y = 0;
    IntRect footprint;
    SceneryLook look;
};

// Places up to the wanted count of one kind, clear of `earlier` (each grown by the kind's
// margin) and of what this call has placed.
std::vector<PlacedScenery> place_scenery(SceneryKind kind, int width, int play_height,
                                         int top_margin, const std::vector<IntRect>& earlier,
                                         std::uint32_t seed);

// A map world's whole scenery at a window size: houses, then trees (grass-style maps only),
// then props, each kept clear of the platforms, the start square and what came before.
struct MapScenery {
    std::vector<PlacedScenery> houses;
    std::vector<PlacedScenery> trees;
    std::vector<PlacedScenery> props;

    // The solid footprints: houses, then trees.
    std::vector<IntRect> hitboxes() const;
};
MapScenery plan_map_scenery(int width, int height, std::string_view map_name,
                            int bottom_bar_height);

// The top of the band scenery stands in, below the skyline.
inline constexpr int SCENERY_TOP_MARGIN = 130;

}  // namespace kelvaro
