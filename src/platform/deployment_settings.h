#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro {

inline constexpr const char* DEPLOYMENT_SETTINGS_FILE = "kelvaro.json";

// Where this installation finds its backend and outside services. Nothing here has a
// built-in value except the scheme, the enabled switch and the admin API port; every value
// comes from kelvaro.json in the working directory or a KELVARO_* environment variable
// (the variable wins).
struct DeploymentSettings {
    std::string backend_host;  // host:port; empty = not configured
    std::string backend_scheme = "http";
    bool backend_enabled = true;
    std::string api_key;         // secret: never logged
    std::string report_webhook;  // secret: never logged
    std::string discord_client_id;
    std::string geoip_url;
    // Fallback staff lists, consulted only when the backend cannot tell a player's rank.
    std::vector<std::string> owners;
    std::vector<std::string> developers;
    std::vector<std::string> moderators;
    std::string owner_username;
    std::vector<std::string> credit_names;
    std::vector<std::string> banned_countries{"IR", "RU"};
    std::uint16_t admin_api_port = 5055;
    // The admin API answers on this address only: loopback unless an operator opens it up
    // ("0.0.0.0" for every interface).
    std::string admin_api_host = "127.0.0.1";
    // Browser origins whose pages may call the admin API ("*" for any); none by default.
    std::vector<std::string> admin_api_origins;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_environment(const char* name);

// Reads `file` (a missing file is fine; a malformed one is logged and counts as unset),
// then applies the environment overrides. Wrong-typed entries are logged and ignored.
DeploymentSettings load_deployment_settings(const std::filesystem::path& file,
                                            const EnvironmentLookup& env = process_environment);

// One line for the start-up log; the secrets show only whether they are set.
std::string describe_deployment_settings(const DeploymentSettings& settings);

}  // namespace kelvaro
