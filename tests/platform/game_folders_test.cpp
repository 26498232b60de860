/*
 * Tests where the game keeps its files: the player's data folder derived from environment
 * variables, the folders of an installed copy, and entering the data folder. The environment is
 * passed in as a lookup function and the install layouts are built in temporary folders, so the
 * machine's own settings do not affect the results. Entering a folder changes the current folder
 * of the whole process, which is why those tests have a fixture that restores it.
 */
#include "platform/game_folders.h"

#include <sys/stat.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// The returned function owns the map, so it may outlive the caller's argument. A missing name
// gives nullopt while a name set to "" gives an empty string, a difference the cases below depend
// on.
EnvironmentLookup fake_env(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(PlayerDataFolder, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        // nullopt means that no folder can be named, which happens when neither variable holds a
        // usable value.
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME wins",
         {{"XDG_DATA_HOME", "/data/me"}, {"HOME", "/home/me"}},
         fs::path("/data/me/kelvaro")},
        {"HOME without XDG_DATA_HOME",
         {{"HOME", "/home/me"}},
         fs::path("/home/me/.local/share/kelvaro")},
        {"a relative XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/me"}},
         fs::path("/home/me/.local/share/kelvaro")},
        {"an empty XDG_DATA_HOME is ignored",
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/me"}},
         fs::path("/home/me/.local/share/kelvaro")},
        {"nothing set", {}, std::nullopt},
        {"an empty HOME", {{"HOME", ""}}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player_data_folder(fake_env(c.env)), c.expected) << c.what;
    }
}

// A prefix laid out as the packages install it: PREFIX/bin/kelvaro, PREFIX/share/kelvaro.
class InstalledLayout : public ::testing::Test {
  protected:
    // The program is an empty file, as just the layout counts. The icon is what marks
    // share/kelvaro as the asset folder, as the NotInstalled test shows.
    void SetUp() override {
        fs::create_directories(prefix.path() / "bin");
        write_file(prefix.path() / "bin/kelvaro", "");
        fs::create_directories(prefix.path() / "share/kelvaro/sounds");
        write_file(prefix.path() / "share/kelvaro/icon.png", "png");
    }
    TempDir prefix;
    TempDir home;
};

TEST_F(InstalledLayout, AssetsFromTheSharedFolderFilesInThePlayersFolder) {
    // The function is given the folder of the program, so the shared folder is found one level up
    // from it.
    const auto folders =
        installed_game_folders(prefix.path() / "bin", fake_env({{"HOME", home.path().string()}}));
    ASSERT_TRUE(folders.has_value());
    EXPECT_EQ(folders->assets_dir, prefix.path() / "share/kelvaro");
    EXPECT_EQ(folders->data_dir, home.path() / ".local/share/kelvaro");
    EXPECT_EQ(folders->logs_dir, home.path() / ".local/share/kelvaro/logs");
}

TEST_F(InstalledLayout, NoHomeKeepsTheFilesInTheCurrentFolderButNotTheLog) {
    // With no home at all the result still has a value: the assets come from the prefix, and the
    // data folder falls back to wherever the process stands.
    const auto folders = installed_game_folders(prefix.path() / "bin", fake_env({}));
    ASSERT_TRUE(folders.has_value());
    EXPECT_EQ(folders->data_dir, fs::current_path());
    EXPECT_EQ(folders->logs_dir, fs::current_path() / "logs");
    EXPECT_EQ(folders->assets_dir, prefix.path() / "share/kelvaro");
}

TEST_F(InstalledLayout, NotInstalledWhenTheAssetsSitBesideTheProgramOrAreMissing) {
    const auto env = fake_env({{"HOME", home.path().string()}});
    // A build folder: the assets are copied beside the program, and nothing moves.
    write_file(prefix.path() / "bin/icon.png", "png");
    EXPECT_FALSE(installed_game_folders(prefix.path() / "bin", env).has_value());
    fs::remove(prefix.path() / "bin/icon.png");
    // Shows that the icon beside the program was the sole reason for the refusal above, before the
    // next step breaks the layout another way.
    ASSERT_TRUE(installed_game_folders(prefix.path() / "bin", env).has_value());
    // A program somewhere without the shared folder.
    fs::remove_all(prefix.path() / "share");
    EXPECT_FALSE(installed_game_folders(prefix.path() / "bin", env).has_value());
    // A folder named like the icon is no icon.
    fs::create_directories(prefix.path() / "share/kelvaro/icon.png");
    EXPECT_FALSE(installed_game_folders(prefix.path() / "bin", env).has_value());
}

// Puts the current folder back after a test that enters another.
class EnterDataFolder : public ::testing::Test {
  protected:
    // Runs before home is destroyed, so the process is no longer inside the temporary folder by
    // then and later tests start from the usual place.
    void TearDown() override { fs::current_path(before); }
    // Read when the fixture is constructed, before the test body can change it.
    fs::path before = fs::current_path();
    TempDir home;
};

TEST_F(EnterDataFolder, MakesANewFolderForTheOwnerOnlyAndEntersIt) {
    GameFolders folders;
    folders.data_dir = home.path() / ".local/share/kelvaro";
    ASSERT_TRUE(enter_data_folder(folders));
    // The system reports the current folder with symbolic links resolved, so the expected path is
    // resolved as well; the temporary folder may lie behind a link.
    EXPECT_EQ(fs::current_path(), fs::canonical(folders.data_dir));
    // The word struct is required here, because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(folders.data_dir.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the rights: everything for the owner, nothing
    // for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A relative write lands in the data folder.
    write_file("./kelvaro.json", "{}");
    EXPECT_TRUE(fs::exists(folders.data_dir / "kelvaro.json"));
}

TEST_F(EnterDataFolder, LeavesTheRightsOfAnExistingFolderAlone) {
    GameFolders folders;
    folders.data_dir = home.path() / "kelvaro";
    fs::create_directories(folders.data_dir);
    // Set explicitly so the process's umask has no say, and different from 0700 so that tightening
    // the rights would be noticed.
    fs::permissions(folders.data_dir, fs::perms(0750), fs::perm_options::replace);
    ASSERT_TRUE(enter_data_folder(folders));
    EXPECT_EQ(fs::status(folders.data_dir).permissions(), fs::perms(0750));
}

TEST_F(EnterDataFolder, RefusesAFolderThatCannotBeMadeAndStaysWhereItWas) {
    write_file(home.path() / "file", "");
    GameFolders folders;
    // The parent is a regular file, so creating the folder fails whatever rights the test runs
    // with.
    folders.data_dir = home.path() / "file/kelvaro";
    EXPECT_FALSE(enter_data_folder(folders));
    EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace kelvaro
