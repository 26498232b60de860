#pragma once

#include <filesystem>
#include <string>

namespace kelvaro {

class Client;

inline constexpr const char* BANS_FILE = "settings/banned.json";
inline constexpr const char* PLAYERS_DB = "settings/player_save.json";

// Creates `settings/` under `working_dir`, and the ban file and the player file there, each an
// empty JSON object, when missing. Throws std::filesystem::filesystem_error when it cannot.
void ensure_dirs(const std::filesystem::path& working_dir);

// A UTC time as "YYYY-MM-DDTHH:MM:SS.ffffff", the fraction left out when it is zero.
std::string iso_utc_time(double epoch_seconds);

// Records a ban made through the admin API in the local ban file (a record for the operator;
// nothing reads it) and writes the "[BAN]" console line. A second ban of the same name
// replaces its entry. Throws when the file cannot be read as JSON or cannot be written.
void ban_player_db(Client& client, const std::string& user, const std::string& reason,
                   const std::string& admin);

}  // namespace kelvaro
