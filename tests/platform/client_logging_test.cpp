/*
 * Checks what the client logger writes to its file and keeps in its recent-line buffer, and how
 * the rotating file sink limits disk use. The logger is shared by the whole process and ignores a
 * second creation, so tests must shut it down before creating it for their own folder. ClientLog
 * does this around each test, while the folder test does it by hand. The rotation test bypasses
 * the logger and drives the sink through spdlog directly.
 */
#include "platform/client_logging.h"

#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "platform/rotating_log_file.h"
#include "support/temp_dir.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::TempDir;
using ::testing::HasSubstr;

// The newline that ends the text adds no empty last entry, so the size equals the number of lines
// written.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each test gets a logger writing into a folder of its own.
class ClientLog : public ::testing::Test {
  protected:
    void SetUp() override {
        // A logger still open from elsewhere would make the creation below do nothing, and the
        // lines would miss this test's folder.
        shutdown_client_logger();
        create_client_logger(dir.path() / "logs");
    }
    // Runs before the fixture's members are destroyed, so the log file is closed by the time its
    // folder is removed.
    void TearDown() override { shutdown_client_logger(); }
    std::string log_file() { return read_file(dir.path() / "logs/client.log"); }

    TempDir dir;
};

TEST_F(ClientLog, RecordLineFormatInFileAndBuffer) {
    log_info("hello info");
    log_warning("careful");
    log_exception("it broke", std::runtime_error("disk on fire"));
    const std::regex record(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[(INFO|WARNING|ERROR)\] .*)");
    const auto file_lines = lines_of(log_file());
    // One line each for info and warning, then at least two for the exception: its message and the
    // start of the trace.
    ASSERT_GE(file_lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(file_lines[0], record)) << file_lines[0];
    EXPECT_THAT(file_lines[0], ::testing::EndsWith(" [INFO] hello info"));
    EXPECT_THAT(file_lines[1], ::testing::EndsWith(" [WARNING] careful"));
    EXPECT_THAT(file_lines[2], ::testing::EndsWith(" [ERROR] it broke: disk on fire"));
    EXPECT_THAT(file_lines[3], HasSubstr("Trace"));
    EXPECT_THAT(log_file(), HasSubstr("std::runtime_error: disk on fire"));

    const auto recent = get_recent_logs(0);
    EXPECT_EQ(recent.size(), file_lines.size());
    EXPECT_EQ(recent.front(), file_lines.front());
}

TEST_F(ClientLog, ExceptionWithoutErrorValueLogsTheContextAndTheHandledErrorsTrace) {
    try {
        try {
            throw std::out_of_range("index 9");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("loading quests"));
        }
    } catch (...) {
        // With no error passed in, the trace comes from the exception being handled, so this call
        // has to stay inside the catch block. The context line then carries no message of its own,
        // and the nested cause appears in the trace.
        log_exception("Failed to load quests");
    }
    const std::string text = log_file();
    EXPECT_THAT(text, HasSubstr("[ERROR] Failed to load quests\n"));
    EXPECT_THAT(text, HasSubstr("loading quests"));
    EXPECT_THAT(text, HasSubstr("caused by std::out_of_range: index 9"));

    log_exception("No error being handled");
    EXPECT_THAT(lines_of(log_file()).back(), ::testing::EndsWith("[ERROR] No error being handled"));
}

TEST_F(ClientLog, RecentBufferKeepsTheLast250LinesAndSplitsRecords) {
    log_exception("three lines", std::runtime_error("boom"));
    auto recent = get_recent_logs(0);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_THAT(recent[0], HasSubstr("[ERROR] three lines: boom"));

    EXPECT_EQ(get_recent_logs(5).size(), 3u);
    EXPECT_EQ(get_recent_logs(2), std::vector<std::string>(recent.begin() + 1, recent.end()));

    // The 3 lines above and these 249 make 252, two more than the buffer holds. The two oldest go
    // and the last trace line is at the front; one more record pushes that out too, leaving
    // "filler 0" first.
    for (int i = 0; i < 249; ++i) {
        log_info("filler " + std::to_string(i));
    }
    recent = get_recent_logs(0);
    ASSERT_EQ(recent.size(), 250u);
    EXPECT_THAT(recent.front(), HasSubstr("boom")) << "the last trace line is still there";
    log_info("one more");
    // Zero and negative counts both return everything, while leaving the count out returns 80
    // lines.
    recent = get_recent_logs(-1);
    ASSERT_EQ(recent.size(), 250u);
    EXPECT_THAT(recent.front(), HasSubstr("filler 0"));
    EXPECT_THAT(recent.back(), HasSubstr("one more"));
    EXPECT_EQ(get_recent_logs().size(), 80u);
    EXPECT_EQ(get_recent_logs(5).back(), recent.back());
}

TEST_F(ClientLog, SecondCreationDoesNotDoubleTheOutputs) {
    create_client_logger(dir.path() / "logs");
    create_client_logger(dir.path() / "other-logs");
    log_info("only once");
    EXPECT_EQ(lines_of(log_file()).size(), 1u);
    EXPECT_EQ(get_recent_logs(0).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "other-logs/client.log"));
}

TEST_F(ClientLog, RecordsOfTwoThreadsNeverInterleave) {
    auto writer = [](char tag) {
        for (int i = 0; i < 500; ++i) {
            log_info(std::string(200, tag));
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const std::regex whole(R"(.* \[INFO\] (a{200}|b{200}))");
    // Read from the file, because the recent buffer holds just 250 of the 1000 lines.
    const auto lines = lines_of(log_file());
    ASSERT_EQ(lines.size(), 1000u);
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
}

TEST(ClientLogFolder, UnwritableFolderLeavesConsoleAndBufferOnly) {
    TempDir dir;
    // A regular file stands where the parent folder is needed, so the log folder cannot be
    // created.
    test::write_file(dir / "blocker", "a file where the folder should be");
    shutdown_client_logger();
    create_client_logger(dir.path() / "blocker/logs");
    EXPECT_NO_THROW(log_info("still logging"));
    EXPECT_THAT(get_recent_logs(1).back(), HasSubstr("still logging"));
    shutdown_client_logger();
}

TEST(RotatingLogFile, ShiftsFilesBeforeARecordWouldPassTheLimitAndKeepsThree) {
    TempDir dir;
    const auto path = dir.path() / "client.log";
    auto sink = std::make_shared<RotatingLogFile>(path, LOG_FILE_MAX_BYTES, LOG_FILE_BACKUPS);
    spdlog::logger logger("rotation-test", sink);
    // Writes the bare message without time or level, so the size of a record is known exactly.
    logger.set_pattern("%v");
    const std::string record(999, 'r');  // 1000 bytes with the newline
    // 1000 records fill the file exactly; the next one starts a new file.
    for (int i = 0; i < 1000; ++i) {
        logger.info(record);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 1'000'000u);
    EXPECT_FALSE(std::filesystem::exists(dir / "client.log.1"));
    logger.info("first of the second file");
    EXPECT_EQ(std::filesystem::file_size(dir / "client.log.1"), 1'000'000u);
    EXPECT_EQ(read_file(path), "first of the second file\n");

    // The current file starts with 25 bytes, so it takes 999 records before the next would pass
    // the limit. Three full files and one with a single record follow. That makes six files in
    // all, of which the newest four remain.
    for (int i = 0; i < 4000; ++i) {
        logger.info(record);
    }
    for (const char* name : {"client.log", "client.log.1", "client.log.2", "client.log.3"}) {
        ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
        EXPECT_LE(std::filesystem::file_size(dir / name), LOG_FILE_MAX_BYTES) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "client.log.4"));
}

}  // namespace
}  // namespace kelvaro
