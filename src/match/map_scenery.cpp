/*
 * Works out a map's scenery by trial: a spot is drawn at random and discarded if its footprint
 * overlaps something already taken. plan_map_scenery() runs place_scenery() for houses, trees and
 * props in turn and adds the footprints of the first two to the taken list, so the earlier kinds
 * get first choice of the space. Each step has its own seed and generator, so the number of draws
 * in one step does not shift the sequence of the next.
 */
#include "match/map_scenery.h"

#include <algorithm>

#include "match/map_layout.h"
#include "match/step_random.h"

namespace kelvaro {

namespace {

// One kind's plan: how many things are wanted, how many tries are allowed, the bounds for the
// drawn point and the gap to keep from earlier things.
struct Placement {
    int count;
    int attempts;
    int x_low, x_high;
    int y_low, y_high;
    int margin;
};

Placement placement_for(SceneryKind kind, int width, int play_height, int top_margin) {
    // At least 1 when the field ends above the margin, and 64-bit so that width * band below does
    // not overflow int.
    const long long band = std::max(1, play_height - top_margin);
    switch (kind) {
        case SceneryKind::House: {
            // One house per 300 pixels of width, from 1 to 4: a width of 1000 gives 3 houses and
            // 42 tries. The std::max calls on the upper bounds keep each above its lower bound in
            // a tiny window.
            const int count = std::max(1, std::min(4, width / 300));
            return {count,
                    14 * count,
                    30,
                    std::max(31, width - 30),
                    top_margin + 30,
                    std::max(top_margin + 31, play_height - 14),
                    13};
        }
        case SceneryKind::Tree: {
            // Trees follow the area: a width of 1280 and a band of 500 give 640000 / 26000, cut to
            // 24 trees with at most 192 tries.
            const int count = static_cast<int>(std::max<long long>(6, width * band / 26000));
            return {count,      8 * count,
                    24,         std::max(25, width - 24),
                    top_margin, std::max(top_margin + 1, play_height - 16),
                    14};
        }
        case SceneryKind::Prop:
        default: {
            // The same 640000 pixels give 40 props, and a small field still asks for 4.
            const int count = static_cast<int>(std::max<long long>(4, width * band / 16000));
            return {count,      8 * count,
                    16,         std::max(17, width - 16),
                    top_margin, std::max(top_margin + 1, play_height - 12),
                    8};
        }
    }
}

// The rectangle a thing occupies around its drawn point; a house reaches 48 above y and 8 below.
// The offsets go together with the bounds in placement_for(): a house drawn at play_height - 14
// ends at play_height - 6, so change both together.
IntRect footprint(SceneryKind kind, int x, int y) {
    switch (kind) {
        case SceneryKind::House:
            return {x - 26, y - 48, 52, 56};
        case SceneryKind::Tree:
            return {x - 16, y - 30, 32, 38};
        case SceneryKind::Prop:
        default:
            return {x - 10, y - 10, 20, 20};
    }
}

// The draws of one thing's look, in the order its painting takes them.
SceneryLook choose_look(SceneryKind kind, StepRandom& rng) {
    SceneryLook look;
    switch (kind) {
        case SceneryKind::House:
            // Every field here takes from the same generator, so reordering these lines would
            // change this house's look, and adding a draw would move the houses after it.
            look.scale = 0.85 + 0.5 * rng.fraction();
            look.wall = rng.range(0, 4);
            look.roof = rng.range(0, 4);
            look.chimney = rng.fraction() < 0.55;
            look.warm_windows = rng.fraction() < 0.6;
            break;
        case SceneryKind::Tree:
            look.scale = 0.8 + 0.5 * rng.fraction();
            break;
        case SceneryKind::Prop:
            // A rock takes a further draw for its radius and a bush does not, so this choice
            // shifts the draws of later props.
            look.rock = rng.fraction() < 0.5;
            if (look.rock) {
                look.rock_radius = 4 + rng.range(0, 4);
            }
            break;
    }
    return look;
}

std::vector<IntRect> footprints(const std::vector<PlacedScenery>& placed) {
    std::vector<IntRect> out;
    out.reserve(placed.size());
    for (const PlacedScenery& thing : placed) {
        out.push_back(thing.footprint);
    }
    return out;
}

}  // namespace

std::vector<PlacedScenery> place_scenery(SceneryKind kind, int width, int play_height,
                                         int top_margin, const std::vector<IntRect>& earlier,
                                         std::uint32_t seed) {
    const Placement plan = placement_for(kind, width, play_height, top_margin);
    std::vector<IntRect> grown;
    grown.reserve(earlier.size());
    for (const IntRect& r : earlier) {
        // Grown on all four sides: with a margin of 13, a 32 by 32 square at (384, 300) becomes 58
        // by 58 at (371, 287). Things placed by this same call are tested without a margin and may
        // stand closer together.
        grown.push_back(
            {r.x - plan.margin, r.y - plan.margin, r.w + 2 * plan.margin, r.h + 2 * plan.margin});
    }
    StepRandom rng(seed);
    std::vector<PlacedScenery> placed;
    // Ends at whichever limit comes first, so a crowded field gets fewer things than wanted
    // instead of an endless search.
    for (int attempt = 0; attempt < plan.attempts && static_cast<int>(placed.size()) < plan.count;
         ++attempt) {
        // The point is drawn before the test, so a rejected try still advances the generator,
        // while a look is drawn for accepted spots only.
        const int x = rng.range(plan.x_low, plan.x_high);
        const int y = rng.range(plan.y_low, plan.y_high);
        const IntRect fp = footprint(kind, x, y);
        auto hits = [&fp](const IntRect& other) { return fp.overlaps(other); };
        if (std::any_of(grown.begin(), grown.end(), hits) ||
            std::any_of(placed.begin(), placed.end(),
                        [&hits](const PlacedScenery& other) { return hits(other.footprint); })) {
            continue;
        }
        placed.push_back(PlacedScenery{kind, x, y, fp, choose_look(kind, rng)});
    }
    return placed;
}

std::vector<IntRect> MapScenery::hitboxes() const {
    // Props take up space during placement but are left out here.
    std::vector<IntRect> out = footprints(houses);
    const std::vector<IntRect> tree_boxes = footprints(trees);
    out.insert(out.end(), tree_boxes.begin(), tree_boxes.end());
    return out;
}

MapScenery plan_map_scenery(int width, int height, std::string_view map_name,
                            int bottom_bar_height) {
    // A bar taller than the window gives 0 instead of a negative height.
    const int play_height = std::max(0, height - bottom_bar_height);
    MapScenery scenery;
    // The start square counts as taken, so a fresh run never begins inside a house or a tree.
    std::vector<IntRect> taken = world_platforms(width, play_height);
    taken.push_back(player_start_square(width, height, bottom_bar_height));
    scenery.houses = place_scenery(SceneryKind::House, width, play_height, SCENERY_TOP_MARGIN,
                                   taken, step_seed("houses", map_name));
    const std::vector<IntRect> house_boxes = footprints(scenery.houses);
    taken.insert(taken.end(), house_boxes.begin(), house_boxes.end());
    // On other grounds trees stays empty and the props may use that space.
    if (ground_style(map_name) == "grass") {
        scenery.trees = place_scenery(SceneryKind::Tree, width, play_height, SCENERY_TOP_MARGIN,
                                      taken, step_seed("trees", map_name));
        const std::vector<IntRect> tree_boxes = footprints(scenery.trees);
        taken.insert(taken.end(), tree_boxes.begin(), tree_boxes.end());
    }
    scenery.props = place_scenery(SceneryKind::Prop, width, play_height, SCENERY_TOP_MARGIN, taken,
                                  step_seed("props", map_name));
    return scenery;
}

}  // namespace kelvaro
