#pragma once

#include <filesystem>
#include <optional>

#include "platform/deployment_settings.h"

namespace kelvaro {

// The shared data folder of an installed game, under its prefix (/usr/share/kelvaro).
inline constexpr const char* INSTALLED_ASSETS_SUBDIR = "share/kelvaro";

// Where an installed game reads its assets and keeps the player's files.
struct GameFolders {
    std::filesystem::path data_dir;    // the working folder: settings/, kelvaro.json
    std::filesystem::path assets_dir;  // icon.png and sounds/
    std::filesystem::path logs_dir;    // client.log
};

// The player's folder of the game: $XDG_DATA_HOME/kelvaro when that is an absolute path,
// else $HOME/.local/share/kelvaro; none when neither is set.
std::optional<std::filesystem::path> player_data_folder(
    const EnvironmentLookup& env = process_environment);

// A game run from its build folder finds icon.png beside the program and keeps its files in
// the current folder and logs/ beside the program: none then. An installed one (the program in
// PREFIX/bin with nothing beside it, the assets in PREFIX/share/kelvaro) must write nothing
// under its prefix: its files go to the player's data folder (the current folder when the
// environment names none), the log to logs/ in it.
std::optional<GameFolders> installed_game_folders(
    const std::filesystem::path& program_dir, const EnvironmentLookup& env = process_environment);

// Makes the data folder (owner only when it is new) and makes it the current folder, so every
// file the game names by relative path lands there. False, with the current folder unchanged,
// when it cannot be made or entered.
bool enter_data_folder(const GameFolders& folders);

}  // namespace kelvaro
