/*
 * Checks which folders are searched for Discord's socket under different environments. The lookup
 * is passed in as a function, so the process's real environment plays no part.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings_screen/settings_wiring.h"

namespace kelvaro {
namespace {

EnvironmentLookup environment(std::map<std::string, std::string> values) {
    // The map is captured by copy, because the lookup is used after the parameter is gone.
    return [values](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(DiscordSocketFolders, TheDesktopFlatpakAndSnapClientsAndTheTemporaryFolders) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::vector<std::filesystem::path> folders;
    };
    // The vectors are compared in order, so the search order is part of the expectation. A folder
    // named twice keeps its first place: TMP=/tmp puts /tmp before /scratch, and it is not added
    // again at the end.
    const std::vector<Case> cases = {
        {"a desktop session",
         {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/var/tmp"}},
         {"/run/user/1000", "/run/user/1000/app/com.discordapp.Discord",
          "/run/user/1000/snap.discord", "/var/tmp", "/tmp"}},
        {"TMP and TEMP too, each folder once",
         {{"TMP", "/tmp"}, {"TEMP", "/scratch"}},
         {"/tmp", "/scratch"}},
        {"nothing set", {}, {"/tmp"}},
        {"empty values count as unset", {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", ""}}, {"/tmp"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(discord_socket_folders(environment(c.env)), c.folders) << c.what;
    }
}

}  // namespace
}  // namespace kelvaro
