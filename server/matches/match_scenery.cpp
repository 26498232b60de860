/*
 * Plans a map's solid scenery on first request and hands the same read-only list to later callers.
 * Finished lists stay in a static map for the life of the process.
 */
#include "server/matches/match_scenery.h"

#include <map>
#include <string>

#include "match/field_geometry.h"
#include "match/map_scenery.h"
#include "platform/mutex.h"
#include "server/matches/match_limits.h"

namespace kelvaro::server {

std::shared_ptr<const std::vector<IntRect>> server_match_scenery(std::string_view map) {
    static Mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::vector<IntRect>>, std::less<>> known;
    // Held while planning too, so two threads asking for a new map do not both work it out.
    MutexLock lock(mutex);
    const auto it = known.find(map);
    if (it != known.end()) {
        return it->second;
    }
    auto scenery = std::make_shared<const std::vector<IntRect>>(
        plan_map_scenery(SERVER_MATCH_WIDTH, SERVER_MATCH_HEIGHT, map, BOTTOM_BAR_HEIGHT)
            .hitboxes());
    known.emplace(std::string(map), scenery);
    return scenery;
}

}  // namespace kelvaro::server
