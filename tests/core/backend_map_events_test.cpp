#include <gtest/gtest.h>

#include "core/backend_json_get.h"
#include "core/map_event_helpers.h"
#include "net_support/test_backend_server.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

BackendAddresses addresses_for(const std::string& host) {
    DeploymentSettings settings;
    settings.backend_host = host;
    return make_backend_addresses(settings);
}

// The map events as the real kelvaro-server publishes them.
TEST(BackendMapEvents, FetchFromTheRealServer) {
    test::TestBackendServer server;
    test::TempDir files;
    const auto events_file = files.path() / "desert.json";
    test::write_file(events_file, R"([
        {"type": "score_multiplier", "key": "double_score", "detailsType": "2.0"},
        {"type": "damage_multiplier", "name": "glass_cannon", "value": "1.5"},
        {"type": "weather", "key": "sandstorm", "value": "on"}
    ])");
    ASSERT_EQ(server.admin({"map-events", "desert", events_file.string()}), 0);

    MapEventState state;
    const BackendJsonGet get = make_backend_json_get(addresses_for(server.host()));
    fetch_current_map_events_sync(state, "desert", get);
    EXPECT_EQ(state.map_events_cache.at("desert").size(), 3u);
    EXPECT_EQ(state.selected_map_events.at("desert"),
              Json::parse(R"({"double_score":"2.0","glass_cannon":"1.5","sandstorm":"on"})"));
    EXPECT_EQ(state.current_map_score_multiplier, 2.0);
    EXPECT_EQ(state.current_map_damage_multiplier, 1.5);

    // A map without events gives an empty list and the default multipliers.
    fetch_current_map_events_sync(state, "snow", get);
    EXPECT_TRUE(state.map_events_cache.at("snow").empty());
    EXPECT_EQ(state.current_map_score_multiplier, 1.0);

    // A refusal (the server's 400 for an over-long name) changes nothing.
    const std::string long_name(300, 'x');
    fetch_current_map_events_sync(state, long_name, get);
    EXPECT_FALSE(state.map_events_cache.contains(long_name));
}

TEST(BackendMapEvents, UnreachableBackendKeepsTheLastGoodList) {
    MapEventState state;
    state.map_events_cache["desert"] = Json::parse(R"([{"type":"score_multiplier","value":3}])");
    load_current_map_event_modifiers(state, "desert");
    // Nothing listens on port 1 of the loopback address.
    fetch_current_map_events_sync(state, "desert",
                                  make_backend_json_get(addresses_for("127.0.0.1:1")));
    EXPECT_EQ(state.current_map_score_multiplier, 3.0);
    // Nor does an unconfigured backend change anything.
    fetch_current_map_events_sync(state, "desert", make_backend_json_get(addresses_for("")));
    EXPECT_EQ(state.map_events_cache.at("desert").size(), 1u);
}

}  // namespace
}  // namespace kelvaro
