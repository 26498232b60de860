/*
 * Keeps bans in a JSON object with one entry per player name. Each ban reads the whole file, sets
 * one entry and writes everything back under one lock, so bans from several threads do not lose
 * each other's entries. Missing files are created first, while a file that does not hold an object
 * stops the ban with an exception instead of being overwritten.
 */
#include "admin/local_ban_file.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "admin/console_lines.h"
#include "admin/staff_state.h"
#include "core/client.h"
#include "platform/json_store.h"
#include "platform/mutex.h"

namespace kelvaro {

namespace {

// With an empty base the path is relative to the current directory.
std::filesystem::path under(const std::filesystem::path& base, const char* relative) {
    return base.empty() ? std::filesystem::path(relative) : base / relative;
}

void create_empty_object_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        save_json(path, Json::object(), 2);
    }
}

// The ban file as written: an object. Invalid JSON, or JSON that is not an object, throws.
Json read_ban_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the ban file");
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns off parse exceptions, so broken text comes back as a discarded value
    // and shares the error below with JSON of the wrong type.
    Json bans = Json::parse(text.str(), nullptr, false);
    if (bans.is_discarded() || !bans.is_object()) {
        throw std::runtime_error("the ban file does not hold a JSON object");
    }
    return bans;
}

}  // namespace

void ensure_dirs(const std::filesystem::path& working_dir) {
    // The directory comes first because both files are written into it.
    std::filesystem::create_directories(under(working_dir, "settings"));
    create_empty_object_file(under(working_dir, PLAYERS_DB));
    create_empty_object_file(under(working_dir, BANS_FILE));
}

std::string iso_utc_time(double epoch_seconds) {
    // Rounding down keeps the fraction positive for times before 1970 too: -0.25 becomes second -1
    // and 750000 microseconds.
    const double whole = std::floor(epoch_seconds);
    auto micros = static_cast<long>(std::llround((epoch_seconds - whole) * 1'000'000.0));
    auto seconds = static_cast<std::time_t>(whole);
    // Rounding can fill a whole second: 5.9999999 gives 1000000 microseconds, which is carried
    // over to second 6 with no fraction.
    if (micros >= 1'000'000) {
        micros -= 1'000'000;
        seconds += 1;
    }
    std::tm parts{};
    // The result goes into a local struct, so threads do not share a static buffer as with gmtime.
    gmtime_r(&seconds, &parts);
    char text[40];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &parts);
    std::string out = text;
    if (micros != 0) {
        char fraction[32];
        // Padded to six digits, so 2500 microseconds read ".002500".
        std::snprintf(fraction, sizeof(fraction), ".%06ld", micros);
        out += fraction;
    }
    return out;
}

void ban_player_db(Client& client, const std::string& user, const std::string& reason,
                   const std::string& admin) {
    const std::filesystem::path& base = client.online.working_dir;
    {
        MutexLock lock(client.staff->ban_file_mutex);
        ensure_dirs(base);
        const std::filesystem::path path = under(base, BANS_FILE);
        Json bans = read_ban_file(path);
        bans[user] = Json{{"reason", reason},
                          {"admin", admin},
                          {"time", iso_utc_time(client.clock.epoch_seconds())}};
        save_json(path, bans, 2);
    }
    // Reached only after the save succeeded, and outside the block above, so the file lock is not
    // held while the console lock is taken.
    console_line(client, "[BAN] " + user + " | " + reason + " | by " + admin);
}

}  // namespace kelvaro
