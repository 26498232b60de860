#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json_store.h"
#include "platform/settings_helpers.h"

namespace kelvaro {

// The progress kept in the `progress` object of settings/account.json.
struct LocalProgress {
    std::int64_t score = 0;
    std::int64_t level = 1;
    std::int64_t coins = 0;
    std::vector<std::string> owned_weapons{"Pistol"};
    std::map<std::string, std::int64_t> ammo_reserve;
    std::int64_t summer_coins = 0;
    std::vector<std::string> owned_hats;
    std::optional<std::string> equipped_hat;
    std::string last_summer_login;
};

// What start-up takes from the configuration file before anyone logs in.
struct StartupConfig {
    std::string color = "blue";
    double volume = 0.5;
    Json key_names = Json::object();
    bool start_fullscreen = true;
    // The window's last size when not fullscreen ("window": `width`, `height`); none: the
    // game's default size.
    std::optional<std::pair<int, int>> window_size;
    LocalProgress progress;
    Json settings_state;  // default_settings_state(volume, start_fullscreen)
    Controls controls;    // the first bindings, from the file's key names
};

// Values of the wrong type count as missing.
LocalProgress read_local_progress(const Json& progress);
StartupConfig read_startup_config(const Json& config);

}  // namespace kelvaro
