#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/json_store.h"
#include "support/child_process.h"
#include "support/soak_rounds.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using namespace std::chrono_literals;

// How many times the saving program is killed; KELVARO_SAVE_KILLS asks for more by hand.
int kill_count() {
    return test::rounds_asked("KELVARO_SAVE_KILLS", 150);
}

// What save n of tests/kill_helpers/save_loop.cpp wrote, or a failure naming what is off.
::testing::AssertionResult is_one_whole_save(const std::filesystem::path& file) {
    const std::string text = test::read_file(file);
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return ::testing::AssertionFailure() << "not a JSON object (" << text.size() << " bytes)";
    }
    const Json progress = document.value("progress", Json());
    if (!progress.is_object() || !progress.value("score", Json()).is_number_integer()) {
        return ::testing::AssertionFailure() << "no progress score";
    }
    const std::int64_t save = progress["score"].get<std::int64_t>();
    if (progress.value("coins", Json()) != save * 3) {
        return ::testing::AssertionFailure() << "coins of another save than score " << save;
    }
    Json weapons = Json::array();
    for (std::int64_t i = 0; i <= save % 40; ++i) {
        weapons.push_back("W" + std::to_string(save) + "-" + std::to_string(i));
    }
    if (progress.value("owned_weapons", Json()) != weapons) {
        return ::testing::AssertionFailure() << "weapons of another save than score " << save;
    }
    // The display preferences are written after the progress of the same save, so they are
    // never ahead of it (a kill between the two leaves them behind).
    const Json display = document.value("display", Json());
    if (display.is_object() && display.contains("save") &&
        !(display["save"].is_number_integer() && display["save"].get<std::int64_t>() <= save)) {
        return ::testing::AssertionFailure()
               << "display of save " << display["save"] << " beside progress of save " << save;
    }
    return ::testing::AssertionSuccess();
}

bool is_temporary(const std::filesystem::path& file) {
    return file.filename().string().find(".tmp.") != std::string::npos;
}

TEST(SaveKill, EverySavedFileIsWholeWhereverTheClientIsKilled) {
    test::TempDir folder;
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> delay_us(0, 30'000);
    const int kills = kill_count();
    const auto settings = folder.path() / "settings";
    for (int kill = 0; kill < kills; ++kill) {
        // A kill may come before the run's first save is renamed into place, and so may
        // several in a row on a busy machine; once a whole save exists, none may lose it.
        const bool saved_before = std::filesystem::exists(settings / "account.json");
        test::ChildProcess saver(KELVARO_SAVE_LOOP_PROGRAM, {folder.path().string()});
        ASSERT_EQ(saver.read_line(20s), "saving") << "kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        saver.kill_now();

        if (saved_before) {
            ASSERT_TRUE(std::filesystem::exists(settings / "account.json")) << "kill " << kill;
        }
        for (const auto& entry : std::filesystem::directory_iterator(settings)) {
            // A temporary file cut short is never read: only the rename makes it the document.
            if (entry.is_regular_file() && !is_temporary(entry.path())) {
                ASSERT_TRUE(is_one_whole_save(entry.path()))
                    << entry.path().filename() << " after kill " << kill;
            }
        }
    }
    // A killed save leaves its temporary behind until the next save sweeps it.
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "settings")) {
        temporaries += is_temporary(entry.path());
    }
    RecordProperty("kills", kills);
    RecordProperty("leftover_temporaries", temporaries);
    EXPECT_LE(temporaries, 2);
}

}  // namespace
}  // namespace kelvaro
