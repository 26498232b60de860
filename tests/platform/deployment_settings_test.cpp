/*
 * Checks how deployment settings are put together from a JSON file and environment variables, and
 * how they are described in text. Each loading test uses its own temporary folder and a made-up
 * environment, so the variables of the machine running the tests have no influence. A value from
 * the environment wins over the file, and one that cannot be used falls back to its default.
 */
#include "platform/deployment_settings.h"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/client_logging.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::TempDir;
using test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// The map is moved into the returned function, which therefore owns its values and can outlive the
// argument. A name not in the map gives an empty optional, so an unset variable can be told from
// one set to an empty text.
EnvironmentLookup fake_env(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(DeploymentSettings, NothingConfiguredLeavesEverythingUnset) {
    TempDir dir;
    // The file is never written, so this covers a missing file together with an empty environment.
    const auto s = load_deployment_settings(dir / "kelvaro.json", fake_env({}));
    EXPECT_EQ(s.backend_host, "");
    EXPECT_EQ(s.backend_scheme, "http");
    EXPECT_TRUE(s.backend_enabled);
    EXPECT_EQ(s.api_key, "");
    EXPECT_TRUE(s.owners.empty() && s.developers.empty() && s.moderators.empty());
    EXPECT_EQ(s.owner_username, "");
    EXPECT_EQ(s.admin_api_port, 5055);
}

TEST(DeploymentSettings, FileValuesWithEnvironmentOverrides) {
    TempDir dir;
    write_file(dir / "kelvaro.json", R"({
        "backend_host": "game.example:8765", "backend_scheme": "https", "backend_enabled": true,
        "api_key": "file-key", "owners": ["root"], "developers": ["dev1", "dev2"],
        "owner_username": "root", "credit_names": ["A", "B", "C"], "admin_api_port": 6000,
        "admin_api_origins": ["https://panel.example.org"]})");
    // Host, enabled flag, key and port are set in both places and must come from the environment;
    // the scheme, owners and developers exist only in the file. The moderators text is split at
    // the comma and the blank is trimmed.
    const auto s = load_deployment_settings(dir / "kelvaro.json",
                                            fake_env({{"KELVARO_BACKEND_HOST", "127.0.0.1:9000"},
                                                      {"KELVARO_BACKEND_ENABLED", "false"},
                                                      {"KELVARO_API_KEY", "env-key"},
                                                      {"KELVARO_MODERATORS", "mod1, mod2"},
                                                      {"KELVARO_ADMIN_API_PORT", "5056"}}));
    EXPECT_EQ(s.backend_host, "127.0.0.1:9000");
    EXPECT_EQ(s.backend_scheme, "https");
    EXPECT_FALSE(s.backend_enabled);
    EXPECT_EQ(s.api_key, "env-key");
    EXPECT_EQ(s.owners, std::vector<std::string>{"root"});
    EXPECT_EQ(s.developers, (std::vector<std::string>{"dev1", "dev2"}));
    EXPECT_EQ(s.moderators, (std::vector<std::string>{"mod1", "mod2"}));
    EXPECT_EQ(s.credit_names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.admin_api_port, 5056);
    EXPECT_EQ(s.admin_api_origins, std::vector<std::string>{"https://panel.example.org"});
    // A list from the environment replaces the one in the file and is not added to it, so the
    // panel origin is gone.
    const auto listed = load_deployment_settings(
        dir / "kelvaro.json", fake_env({{"KELVARO_ADMIN_API_ORIGINS", "https://a.example, *"}}));
    EXPECT_EQ(listed.admin_api_origins, (std::vector<std::string>{"https://a.example", "*"}));
}

TEST(DeploymentSettings, MalformedFileIsLoggedAndCountsAsUnset) {
    TempDir dir;
    write_file(dir / "kelvaro.json", R"({"backend_host": "x:1", )");
    // The text breaks off after a readable host, yet nothing of it is used: a file that does not
    // parse counts as a whole as unset.
    const auto s = load_deployment_settings(dir / "kelvaro.json", fake_env({}));
    EXPECT_EQ(s.backend_host, "");
    EXPECT_THAT(get_recent_logs(0), ::testing::Contains(HasSubstr("[ERROR] Failed to load JSON")));

    write_file(dir / "kelvaro.json", R"({"backend_host": 12, "admin_api_port": 70000,
                                         "owners": "root", "backend_scheme": "http"})");
    // This file parses, so each value is judged alone. The host is a number, the owners are a text
    // instead of a list, and 70000 is above the highest port, 65535. The port from the environment
    // is not a number either, which leaves the default 5055.
    const auto typed = load_deployment_settings(dir / "kelvaro.json",
                                                fake_env({{"KELVARO_ADMIN_API_PORT", "port"}}));
    EXPECT_EQ(typed.backend_host, "");
    EXPECT_EQ(typed.admin_api_port, 5055);
    EXPECT_TRUE(typed.owners.empty());
    EXPECT_THAT(get_recent_logs(0), ::testing::Contains(HasSubstr("Ignoring 'owners'")));
}

TEST(DeploymentSettings, DescriptionNeverShowsSecrets) {
    DeploymentSettings s;
    s.backend_host = "127.0.0.1:8765";
    s.api_key = "super-secret-key";
    s.report_webhook = "https://hooks.example/secret-path";
    // The description may say that a key is set, but not show the key or the path of the webhook.
    const std::string line = describe_deployment_settings(s);
    EXPECT_THAT(line, HasSubstr("127.0.0.1:8765"));
    EXPECT_THAT(line, Not(HasSubstr("super-secret-key")));
    EXPECT_THAT(line, Not(HasSubstr("secret-path")));
    EXPECT_THAT(line, HasSubstr("API key set"));
}

}  // namespace
}  // namespace kelvaro
