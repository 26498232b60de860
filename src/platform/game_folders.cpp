/*
 * Decides whether the program runs from an installation and, if so, where its assets, player files
 * and logs belong. The folders are worked out first without changing anything on disk; entering
 * the data folder is a separate step that creates it if needed and changes the working directory
 * of the whole process.
 */
#include "platform/game_folders.h"

#include <system_error>

namespace kelvaro {

namespace fs = std::filesystem;

std::optional<fs::path> player_data_folder(const EnvironmentLookup& env) {
    // The base directory specification ignores a relative XDG_DATA_HOME.
    if (auto data_home = env("XDG_DATA_HOME"); data_home && fs::path(*data_home).is_absolute()) {
        return fs::path(*data_home) / "kelvaro";
    }
    // An empty HOME is treated as unset; otherwise the result would be a path relative to the
    // current folder.
    if (auto home = env("HOME"); home && !home->empty()) {
        return fs::path(*home) / ".local" / "share" / "kelvaro";
    }
    return std::nullopt;
}

std::optional<GameFolders> installed_game_folders(const fs::path& program_dir,
                                                  const EnvironmentLookup& env) {
    std::error_code ec;
    // An icon beside the program marks a build folder, so this test comes before the look at the
    // installed layout.
    if (fs::exists(program_dir / "icon.png", ec)) {
        return std::nullopt;
    }
    // For a program in /usr/bin this gives /usr/share/kelvaro.
    const fs::path assets = program_dir.parent_path() / INSTALLED_ASSETS_SUBDIR;
    if (!fs::is_regular_file(assets / "icon.png", ec)) {
        return std::nullopt;
    }
    GameFolders folders;
    folders.assets_dir = assets.lexically_normal();
    folders.data_dir = player_data_folder(env).value_or(fs::current_path(ec));
    folders.logs_dir = folders.data_dir / "logs";
    return folders;
}

bool enter_data_folder(const GameFolders& folders) {
    std::error_code ec;
    // A folder that already exists keeps its permissions; only one created here is restricted.
    if (!fs::is_directory(folders.data_dir, ec)) {
        fs::create_directories(folders.data_dir, ec);
        if (ec) {
            return false;
        }
        // Progress, the device identifier and the staff files live here: the player's only.
        fs::permissions(folders.data_dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    fs::current_path(folders.data_dir, ec);
    return !ec;
}

}  // namespace kelvaro
