// The tracker over its file: the day's draw in pool order, the roll-over at UTC midnight on a
// manual clock, the file's exact contents, claims on disk before they return, and the writer
// thread that saves behind the callers.
#include <gtest/gtest.h>

#include <thread>

#include "economy/quest_tracker.h"
#include "services/daily_quest_draw.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

// Epochs here are in seconds while the manual clock advances in milliseconds, so a difference of
// two days has to be multiplied by 1000 before it goes to advance_ms.
constexpr double JUNE_1_2026 = 1'780'272'000.0;  // 00:00 UTC
constexpr double DAY = 86'400.0;

// Copies the ids into owned strings in the order given, so a list can be compared by value with
// literals. The pointers must not be null.
std::vector<std::string> ids_of(const std::vector<const QuestDefinition*>& quests) {
    std::vector<std::string> ids;
    for (const QuestDefinition* quest : quests) {
        ids.emplace_back(quest->id);
    }
    return ids;
}

// The first day from 2026-06-01 on whose draw holds `id`.
double first_day_drawing(const std::string& id) {
    // The search is bounded, so an id that no draw holds fails the test instead of looping for
    // ever. Day 0 is June 1 itself.
    for (int day = 0; day < 400; ++day) {
        const auto ids = daily_quest_ids(utc_date_text(JUNE_1_2026 + day * DAY));
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            return JUNE_1_2026 + day * DAY;
        }
    }
    // ASSERT macros cannot be used in a function that returns a value. This records the failure
    // and lets the caller go on with a usable date.
    ADD_FAILURE() << "no day draws " << id;
    return JUNE_1_2026;
}

// Members are built in declaration order: the folder and the clock exist before the tracker that
// is given the file and the clock, and they outlive it on the way down. Moving the tracker up
// would hand it unbuilt members.
struct TrackerFixture {
    explicit TrackerFixture(double epoch) : clock(0, epoch) {}
    test::TempDir folder;
    ManualClock clock;
    std::filesystem::path file = folder / "settings/quests.json";
    QuestTracker tracker{file, clock};

    // The fallback is a string, so an absent file cannot be mistaken for a saved object, not even
    // an empty one.
    Json on_disk() { return load_json(file, Json("missing")); }
};

TEST(QuestTracker, TheDrawOfJuneFirstAndSecondInPoolOrder) {
    TrackerFixture f(JUNE_1_2026 + 3600);
    EXPECT_EQ(f.tracker.today(), "2026-06-01");
    EXPECT_EQ(f.tracker.daily_quest_ids(),
              (std::vector<std::string>{"powerup_3", "level_8", "kill_25"}))
        << "draw order";
    EXPECT_EQ(ids_of(f.tracker.daily_quests()),
              (std::vector<std::string>{"kill_25", "level_8", "powerup_3"}));
    // 24 hours keep the time of day: 01:00 on June 1 becomes 01:00 on June 2, well clear of
    // midnight on both sides.
    f.clock.advance_ms(24 * 3600 * 1000);
    EXPECT_EQ(f.tracker.today(), "2026-06-02");
    EXPECT_EQ(ids_of(f.tracker.daily_quests()),
              (std::vector<std::string>{"kill_10", "coin_bonus_30", "wave_10"}));
    std::vector<std::string> shown;
    for (const QuestView& view : f.tracker.views()) {
        shown.push_back(view.id);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"kill_10", "coin_bonus_30", "wave_10"}));
}

TEST(QuestTracker, FirstAccessCreatesTheFolderAndWritesTheDayExactly) {
    TrackerFixture f(JUNE_1_2026 + 60);
    // The two events count differently: a kill adds its amount, while a level report carries the
    // level reached. powerup_3 gets no event and must still be written, with progress 0.
    f.tracker.report("enemy_killed", 1);
    f.tracker.report("level_reached", 2);
    f.tracker.writer().write_now();
    // The comparison is byte for byte, so it also fixes pool order of the keys, four spaces of
    // indentation, whole numbers without a decimal point and no newline at the end.
    EXPECT_EQ(test::read_file(f.file),
              "{\n"
              "    \"kill_25\": {\n"
              "        \"progress\": 1,\n"
              "        \"claimed\": false,\n"
              "        \"date\": \"2026-06-01\"\n"
              "    },\n"
              "    \"level_8\": {\n"
              "        \"progress\": 2,\n"
              "        \"claimed\": false,\n"
              "        \"date\": \"2026-06-01\"\n"
              "    },\n"
              "    \"powerup_3\": {\n"
              "        \"progress\": 0,\n"
              "        \"claimed\": false,\n"
              "        \"date\": \"2026-06-01\"\n"
              "    }\n"
              "}");
}

TEST(QuestTracker, ReadsTheFileOnceAndRepairsIt) {
    test::TempDir folder;
    const auto file = folder / "settings/quests.json";
    // One sound entry, one that is a bare number instead of an object and one from the day before;
    // powerup_3, also drawn for June 1, is absent. The file has to exist before the tracker looks
    // at it.
    test::write_file(file, R"({"kill_25": {"progress": 7, "claimed": false, "date": "2026-06-01"},
                              "level_8": 4, "wave_5": {"progress": 5, "date": "2026-05-31"}})");
    ManualClock clock(0, JUNE_1_2026 + 100);
    QuestTracker tracker(file, clock);
    const Json state = tracker.state();
    EXPECT_EQ(state["kill_25"]["progress"], 7);
    EXPECT_EQ(state["level_8"]["progress"], 0);
    EXPECT_FALSE(state.contains("wave_5"));
    // The repair went out at once (there is no writer thread: on the caller).
    EXPECT_EQ(load_json(file, Json()), state);
}

TEST(QuestTracker, RollsOverAtUtcMidnight) {
    TrackerFixture f(JUNE_1_2026 + DAY - 2.0);  // 2026-06-01 23:59:58
    for (int i = 0; i < 5; ++i) {
        f.tracker.report("enemy_killed", 1);
    }
    EXPECT_EQ(f.tracker.state()["kill_25"]["progress"], 5);
    // 1999 of the 2000 ms to midnight: the last millisecond still belongs to June 1, and the
    // single one added next changes the date.
    f.clock.advance_ms(1999);
    EXPECT_EQ(f.tracker.today(), "2026-06-01");
    f.clock.advance_ms(1);  // 00:00:00 on 2026-06-02
    // The first access of the new day rolls over and saves at once: kill_25 and the other
    // entries of yesterday go, today's quests start at zero.
    f.tracker.report("enemy_killed", 1);
    const Json expected_keys = Json::array({"kill_10", "coin_bonus_30", "wave_10"});
    Json keys = Json::array();
    // The file is read before state() is called again, so its contents can come from nothing but
    // the report above.
    const Json disk = f.on_disk();
    for (const auto& [id, entry] : disk.items()) {
        keys.push_back(id);
        EXPECT_EQ(entry["date"], "2026-06-02") << id;
        EXPECT_EQ(entry["claimed"], false) << id;
    }
    // Comparing arrays checks the order of the keys and, at the same time, that no entry of
    // yesterday is left.
    EXPECT_EQ(keys, expected_keys);
    EXPECT_EQ(f.tracker.state()["kill_10"]["progress"], 1) << "the first kill of the new day";
}

TEST(QuestTracker, AQuestDrawnAgainStartsFromZeroUnclaimed) {
    // kill_25 finished and claimed on one day, drawn again on a later one.
    const double first = first_day_drawing("kill_25");
    // The search starts at day 1 because day 0 is the day already found. Should no later day
    // match, this initial value stays and the check of kill_25 at the end fails.
    double later = first + DAY;
    for (int day = 1; day < 400; ++day) {
        const auto ids = daily_quest_ids(utc_date_text(first + day * DAY));
        if (std::find(ids.begin(), ids.end(), "kill_25") != ids.end()) {
            later = first + day * DAY;
            break;
        }
    }
    TrackerFixture f(first + 10);
    for (int i = 0; i < 25; ++i) {
        f.tracker.report("enemy_killed", 1);
    }
    ASSERT_TRUE(f.tracker.claim("kill_25").quest != nullptr);
    // The clock lands 10 seconds into the later day, as it stood in the first. The cast to 64 bits
    // matters: 25 days are 2,160,000,000 ms, more than a signed 32-bit integer holds.
    f.clock.advance_ms(static_cast<std::uint64_t>((later - first) * 1000));
    const Json state = f.tracker.state();
    EXPECT_EQ(state["kill_25"],
              (Json{{"progress", 0}, {"claimed", false}, {"date", utc_date_text(later + 10)}}));
}

TEST(QuestTracker, ClaimedQuestsIgnoreEventsForTheRestOfTheDay) {
    TrackerFixture f(JUNE_1_2026 + 10);
    // The highest level counts, not the sum: the reports from 2 to 8 would add up to 35, yet the
    // progress checked below is 8.
    for (int level = 2; level <= 8; ++level) {
        f.tracker.report("level_reached", level);
    }
    EXPECT_EQ(f.tracker.claim("level_8").refusal, "");
    f.tracker.report("level_reached", 9);
    EXPECT_EQ(f.tracker.state()["level_8"]["progress"], 8);
    EXPECT_EQ(f.tracker.claim("level_8").refusal, "Already claimed");
    // 10 hours after 00:00:10 is still June 1, so no roll-over can have cleared the claim.
    f.clock.advance_ms(10 * 3600 * 1000);
    EXPECT_EQ(f.tracker.state()["level_8"]["claimed"], true) << "still claimed that day";
}

TEST(QuestTracker, FiveMinutesOfFramesFinishPlay5Min) {
    TrackerFixture f(first_day_drawing("play_5min") + 10);
    int completions = 0;
    // 300 seconds at 60 frames each are 18,000 reports. Every report returns the quests it
    // completed, so the sum of the sizes shows that completion is announced once and not on each
    // later frame.
    for (int frame = 0; frame < 300 * 60; ++frame) {
        completions += static_cast<int>(f.tracker.report("play_time", 1.0 / 60.0).size());
    }
    EXPECT_EQ(completions, 1);
    QuestView play;
    for (const QuestView& view : f.tracker.views()) {
        if (view.id == "play_5min") {
            play = view;
        }
    }
    EXPECT_TRUE(play.completed) << play.progress;
    // 1/60 has no exact binary form, so the sum gathers rounding errors; this comparison allows a
    // few units in the last place.
    EXPECT_DOUBLE_EQ(play.progress, 300.0);
    EXPECT_EQ(f.tracker.claim("play_5min").refusal, "");
}

TEST(QuestTracker, AClaimIsOnDiskWhenItReturns) {
    TrackerFixture f(JUNE_1_2026 + 10);
    // Declared after the fixture, so it is stopped and joined before the tracker it refers to is
    // destroyed.
    std::jthread writer([&f](std::stop_token stop) { f.tracker.writer().run(stop); });
    for (int i = 0; i < 3; ++i) {
        f.tracker.report("powerup_collected", 1);
    }
    const auto claim = f.tracker.claim("powerup_3");
    ASSERT_NE(claim.quest, nullptr);
    // The writer thread is still running and nothing waits for it here: the claim itself must have
    // put the file in place.
    const Json disk = f.on_disk();
    EXPECT_EQ(disk["powerup_3"]["claimed"], true);
    EXPECT_EQ(disk["powerup_3"]["progress"], 3);
}

TEST(QuestTracker, TheWriterThreadSavesTheLastChangesWhenStopped) {
    TrackerFixture f(JUNE_1_2026 + 10);
    {
        // A spacing far longer than the test: only the stop gets the change out.
        QuestTracker slow(f.file, f.clock, std::chrono::hours(1));
        std::jthread writer([&slow](std::stop_token stop) { slow.writer().run(stop); });
        slow.report("enemy_killed", 1);
        slow.report("enemy_killed", 1);
        // Stopping and joining before the read makes sure the final save is over; without the join
        // the file could be read too early.
        writer.request_stop();
        writer.join();
        EXPECT_EQ(f.on_disk()["kill_25"]["progress"], 2);
        // The start of the day and two kills make three changes, which may cost two writes at
        // most.
        EXPECT_LE(slow.writer().writes(), 2U);
    }
}

TEST(QuestTracker, AnUnwritableFileKeepsTheGameGoing) {
    test::TempDir folder;
    // A plain file with the folder's name keeps the folder from being created, so saving must
    // fail.
    test::write_file(folder / "settings", "a file where the folder should be");
    ManualClock clock(0, JUNE_1_2026 + 10);
    QuestTracker tracker(folder / "settings/quests.json", clock);
    tracker.report("enemy_killed", 1);
    // An exception from the failed write would end the test here; the call has to return.
    tracker.writer().write_now();
    EXPECT_EQ(tracker.state()["kill_25"]["progress"], 1) << "memory keeps the day";
}

}  // namespace
}  // namespace kelvaro
