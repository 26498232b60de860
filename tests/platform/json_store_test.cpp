/*
 * Checks the JSON files on disk: their exact bytes, how a save replaces an old document, and what
 * a load gives when the file is absent or broken. Saving goes through a temporary file named after
 * the document, a process id and a number, so a failed write leaves the old document whole. Errors
 * differ by direction: a failed save throws to the caller, while a failed load returns the given
 * fallback.
 */
#include "platform/json_store.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/client_logging.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(JsonStore, WritesTheStoreFormatByteForByte) {
    TempDir dir;
    Json doc;
    doc["zeta"] = "Zo\xc3\xab";  // e with diaeresis
    doc["alpha"] = Json::array({1, 2.5, true, nullptr});
    doc["empty"] = Json::object();
    doc["smile"] = "\xf0\x9f\x98\x80";  // outside the BMP: a surrogate pair
    save_json(dir / "doc.json", doc);
    // Keys keep the order of insertion, with zeta before alpha, text outside ASCII is escaped, and
    // no newline follows the last brace.
    EXPECT_EQ(read_file(dir / "doc.json"),
              "{\n"
              "    \"zeta\": \"Zo\\u00eb\",\n"
              "    \"alpha\": [\n"
              "        1,\n"
              "        2.5,\n"
              "        true,\n"
              "        null\n"
              "    ],\n"
              "    \"empty\": {},\n"
              "    \"smile\": \"\\ud83d\\ude00\"\n"
              "}");

    // The third argument is the indent width, which is four spaces when left out.
    save_json(dir / "two.json", Json{{"a", {{"b", 1}}}}, 2);
    EXPECT_EQ(read_file(dir / "two.json"), "{\n  \"a\": {\n    \"b\": 1\n  }\n}");
}

TEST(JsonStore, SaveCreatesMissingFoldersAndRoundTrips) {
    TempDir dir;
    const auto path = dir / "settings/deeper/quests.json";
    const Json doc = {{"day", "2026-12-20"}, {"quests", Json::array({{{"id", "kills"}}})}};
    save_json(path, doc);
    EXPECT_EQ(load_json(path, Json()), doc);
}

TEST(JsonStore, SaveRemovesTemporariesOfDeadWritersOnly) {
    TempDir dir;
    const pid_t dead = fork();  // a process id that has ended
    if (dead == 0) {
        // Leaves the child at once, without running the exit handlers and buffer flushes it
        // inherited from the test process.
        _exit(0);
    }
    ASSERT_GT(dead, 0);
    // Until it is waited for, an ended child remains as a zombie and its process id still exists.
    // Reaping it makes the id truly dead.
    waitpid(dead, nullptr, 0);
    const auto path = dir / "account.json";
    const auto stale = dir / ("account.json.tmp." + std::to_string(dead) + ".3");
    // The parent process is running while this test does, so its id stands for another live writer
    // whose temporary must stay.
    const auto live = dir / ("account.json.tmp." + std::to_string(getppid()) + ".0");
    const auto other = dir / ("quests.json.tmp." + std::to_string(dead) + ".0");
    for (const auto& file : {stale, live, other}) {
        write_file(file, "{\"half");
    }
    save_json(path, Json{{"a", 1}});
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));  // another document's, swept by its own save
    EXPECT_EQ(load_json(path, Json()), Json({{"a", 1}}));
}

TEST(JsonStore, FailedWriteLeavesTheOldFileIntactAndReachesTheCaller) {
    TempDir dir;
    const auto path = dir / "account.json";
    save_json(path, Json{{"score", 41}});
    const std::string before = read_file(path);

    // A file size limit makes the write fail half-way, as a full disk would.
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered, to 64 bytes against a document of over 10000. The hard limit
    // is kept, so the old value can be set again.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Json big;
    big["padding"] = std::string(10000, 'x');
    EXPECT_ANY_THROW(save_json(path, big));
    // Restored before the checks, so that the limit does not also hit other files this process
    // writes.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(read_file(path), before);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // One file means that only account.json is left in the folder.
    EXPECT_EQ(files, 1) << "the temporary file must not be left behind";
}

TEST(JsonStore, SaveIntoAFileInsteadOfAFolderThrows) {
    TempDir dir;
    write_file(dir / "settings", "not a folder");
    // The parent "settings" is a regular file, so the folder can neither be found nor created.
    EXPECT_ANY_THROW(save_json(dir / "settings/account.json", Json::object()));
}

TEST(JsonStore, LoadIsForgiving) {
    TempDir dir;
    const Json fallback = {{"fallback", true}};
    // Earlier tests in the same process may have logged, so only the change in size counts.
    const size_t before = get_recent_logs(0).size();

    EXPECT_EQ(load_json(dir / "missing.json", fallback), fallback);
    EXPECT_EQ(get_recent_logs(0).size(), before) << "a missing file is silent";

    write_file(dir / "list.json", "[1, 2, 3]");
    // A list is valid JSON and is returned as it is; checking for an object is left to the caller.
    EXPECT_EQ(load_json(dir / "list.json", fallback), Json::array({1, 2, 3}));

    write_file(dir / "broken.json", "{\"a\": ");
    EXPECT_EQ(load_json(dir / "broken.json", fallback), fallback);
    const auto lines = get_recent_logs(0);
    int errors = 0;
    for (const auto& line : lines) {
        if (line.find("[ERROR] Failed to load JSON from " + (dir / "broken.json").string()) !=
            std::string::npos) {
            ++errors;
        }
    }
    EXPECT_EQ(errors, 1);
}

TEST(JsonStore, BrokenFileIsLoggedWithoutItsText) {
    TempDir dir;
    // The string is cut off inside a secret value. A parser's message may quote the text it last
    // read, so the log must not pass such a message on unchanged.
    write_file(dir / "kelvaro.json", R"({"api_key": "k-Sesame-99)");
    EXPECT_EQ(load_json(dir / "kelvaro.json", nullptr), nullptr);
    bool logged = false;
    for (const auto& line : get_recent_logs(0)) {
        EXPECT_EQ(line.find("Sesame"), std::string::npos) << line;
        logged |= line.find("Failed to load JSON from") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace kelvaro
