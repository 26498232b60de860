#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "match/field_geometry.h"

namespace kelvaro::server {

// The solid scenery of `map` on the server's match field, the same hitboxes the game's map
// world has at that size; worked out once per map and shared by every match on it.
std::shared_ptr<const std::vector<IntRect>> server_match_scenery(std::string_view map);

}  // namespace kelvaro::server
