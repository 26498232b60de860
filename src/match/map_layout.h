#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "match/field_geometry.h"

// What a map world's layout is made of, without a picture: its seeds, its ground style and
// the places kept free. The game's map pictures and a server's matches read them alike.
namespace kelvaro {

// "grass", "sand", "ice", "rock", "rock_glow", "metal", "metal_neon" or "muck"; "grass" for
// unknown names.
std::string_view ground_style(std::string_view map_name);

// FNV-1a over the UTF-8 bytes: stable across runs, machines and standard libraries.
std::uint32_t stable_string_hash(std::string_view text);
// The ground seed of a map, and the seed of one of its steps ("skyline", "houses", "trees",
// "props"), each below 9973.
std::uint32_t ground_seed(std::string_view map_name);
std::uint32_t step_seed(std::string_view purpose, std::string_view map_name);

// Where a run puts the local player: 32 by 32, centred in the band between the top bar and
// the bottom bar. Solid scenery keeps clear of it.
IntRect player_start_square(int width, int height, int bottom_bar_height);

// The three platforms (drawn, never solid).
std::vector<IntRect> world_platforms(int width, int play_height);

}  // namespace kelvaro
