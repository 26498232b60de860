/*
 * Pins down how the admin tool lists, finds and refuses commands. The `AdminHelp` tests run whole
 * command lines and compare the printed text with the rows of `admin_command_table()`, so the
 * listing and the table cannot drift apart; the `AdminCommandTable` tests build small tables by
 * hand from `row()` and check `add`, `match` and `subcommands` directly. Help and unknown commands
 * must also leave the data folder without a database file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "server/admin_commands.h"
#include "server/storage/database.h"
#include "support/temp_dir.h"

namespace kelvaro::server {
namespace {

// Keeps the two streams apart, because these tests check which one a text goes to: requested help
// on `out`, complaints on `err`.
struct AdminHelp : ::testing::Test {
    test::TempDir dir;
    ManualClock clock{0, 1'800'000'000.0};
    std::string out;
    std::string err;

    int admin(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data", dir.path().string()});
        std::ostringstream o, e;
        const int code = run_admin_command(args, clock, o, e);
        out = o.str();
        err = e.str();
        return code;
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // `getline` drops the line ends, and a final newline adds no empty entry: "a\n\nb\n" gives a,
    // an empty line and b.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string& text) {
    // Spaces only. For "  ab " the first non-space is at 2 and the last at 3, so 3 + 1 - 2 = 2
    // characters are kept; a blank text has no such position and gives an empty string.
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The help text `admin help` prints for `synopsis`: after it on its line, or alone on the next
// line when the synopsis fills the column. Empty when no line starts with the synopsis.
std::string help_for(const std::string& listing, const std::string& synopsis) {
    const auto lines = lines_of(listing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = "  " + synopsis;
        if (!lines[i].starts_with(prefix)) {
            continue;
        }
        const std::string rest = lines[i].substr(prefix.size());
        if (rest.empty() && i + 1 < lines.size()) {
            return trimmed(lines[i + 1]);
        }
        // Without a space here the line belongs to a longer word that merely begins like the
        // synopsis, and the search goes on.
        if (rest.starts_with(" ")) {
            return trimmed(rest);
        }
    }
    return "";
}

TEST_F(AdminHelp, ListsEveryRowWithItsArgumentsAndHelp) {
    ASSERT_EQ(admin({"help"}), 0) << err;
    EXPECT_TRUE(err.empty()) << err;
    const auto table = admin_command_table();
    ASSERT_FALSE(table.rows().empty());
    for (const auto& row : table.rows()) {
        // One handler: with the database, or on the folder alone.
        EXPECT_TRUE(static_cast<bool>(row.run) != static_cast<bool>(row.run_on_folder))
            << row.name << " needs exactly one handler";
        EXPECT_FALSE(row.help.empty()) << row.name;
        // Must be put together as the listing prints it: a row without arguments has no trailing
        // space.
        const std::string synopsis =
            row.arguments.empty() ? row.name : row.name + " " + row.arguments;
        EXPECT_EQ(help_for(out, synopsis), row.help) << synopsis << "\n" << out;
    }
    EXPECT_EQ(help_for(out, "help"), "print this list") << out;
    EXPECT_TRUE(out.starts_with("usage: kelvaro-server admin [--data DIR] COMMAND\n")) << out;
}

TEST_F(AdminHelp, EveryOperatorCommandIsARow) {
    const auto table = admin_command_table();
    // Full names, as the table stores them: the `codes` actions are two-word rows, while `polls`
    // is one row that gets its action words as arguments.
    for (const char* name : {"maintenance", "announcement", "credits", "map-events", "polls",
                             "show", "rank", "ban", "unban", "coins", "codes add", "codes expire",
                             "codes revive", "codes remove", "codes list"}) {
        const auto found = std::find_if(table.rows().begin(), table.rows().end(),
                                        [&](const AdminCommand& row) { return row.name == name; });
        EXPECT_NE(found, table.rows().end()) << name;
    }
}

TEST_F(AdminHelp, HelpFormsPrintTheSameListAndOnlyABareCallIsAUsageError) {
    // The expected text comes from the printer itself, so a new row needs no change here.
    std::ostringstream expected;
    print_admin_help(admin_command_table(), expected);
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"help"}, 0},
        {{"--help"}, 0},
        {{}, 2},
    };
    for (const auto& [args, code] : cases) {
        EXPECT_EQ(admin(args), code) << (args.empty() ? "(none)" : args[0]);
        // In the bare call too the list goes to `out`; only the exit code differs.
        EXPECT_EQ(out, expected.str());
    }
    EXPECT_FALSE(std::filesystem::exists(database_path(dir.path()))) << "help opens no database";
}

TEST_F(AdminHelp, UnknownCommandsPointToHelpAndTouchNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"launch"},
        {"launch", "now"},
        {"Maintenance", "on"},
        {"code", "add", "Free", "--coins", "5"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(admin(args), 2) << args[0];
        EXPECT_TRUE(out.empty()) << out;
        // The newline right after `args[0]` shows that just the first word is named: `launch now`
        // reports `launch`.
        EXPECT_NE(err.find("kelvaro-server admin: unknown command " + args[0] + "\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("\"kelvaro-server admin help\""), std::string::npos) << err;
        EXPECT_EQ(err.find("usage:"), std::string::npos) << "a pointer, not the list: " << err;
    }
    EXPECT_FALSE(std::filesystem::exists(database_path(dir.path())));
}

TEST_F(AdminHelp, AGroupWordWithoutAKnownActionNamesTheActions) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"codes"}, "kelvaro-server admin: codes add|expire|revive|remove|list\n"},
        {{"codes", "melt", "Free"}, "kelvaro-server admin: unknown codes action melt\n"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(admin(args), 2) << message;
        EXPECT_TRUE(err.starts_with(message)) << err;
        EXPECT_NE(err.find("usage: kelvaro-server admin"), std::string::npos) << err;
    }
}

// The handler does nothing and is never called by the table tests; it only makes the row complete.
AdminCommand row(const std::string& name) {
    return {name, "", "does " + name, [](const std::vector<std::string>&, AdminContext&) {}};
}

TEST(AdminCommandTable, RefusesNamesThatClash) {
    // A clash is the same name, or one whole name starting another word by word, in either order.
    // Runs of spaces count as one, so `codes  add` equals `codes add`.
    const std::vector<std::pair<std::string, std::string>> clashes = {
        {"show", "show"},       {"codes add", "codes add"},  {"codes", "codes add"},
        {"codes add", "codes"}, {"codes add", "codes  add"},
    };
    for (const auto& [first, second] : clashes) {
        AdminCommandTable table;
        table.add(row(first));
        EXPECT_THROW(table.add(row(second)), std::logic_error) << first << " / " << second;
        // A refused row leaves the table as it was.
        EXPECT_EQ(table.rows().size(), 1u);
    }
    for (const char* empty : {"", "   "}) {
        AdminCommandTable table;
        EXPECT_THROW(table.add(row(empty)), std::logic_error) << '"' << empty << '"';
    }
    AdminCommandTable table;
    // `code` may stand beside `codes add`, since whole words are compared, not letters.
    for (const char* name : {"codes add", "codes list", "code", "show"}) {
        EXPECT_NO_THROW(table.add(row(name))) << name;
    }
    EXPECT_EQ(table.subcommands("codes"), (std::vector<std::string>{"add", "list"}));
    EXPECT_TRUE(table.subcommands("show").empty());
}

TEST(AdminCommandTable, MatchesWholeNameWordsAndHandsOnTheRest) {
    AdminCommandTable table;
    for (const char* name : {"codes add", "codes list", "show"}) {
        table.add(row(name));
    }
    // `args` are the words left once the row's name is taken off: `show codes add` matches `show`
    // and hands on `codes` and `add`.
    struct Case {
        std::vector<std::string> words;
        std::string name;  // empty: no row
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {{"codes", "add", "Free", "--coins", "5"}, "codes add", {"Free", "--coins", "5"}},
        {{"codes", "list"}, "codes list", {}},
        {{"show", "codes", "add"}, "show", {"codes", "add"}},
        {{"codes"}, "", {}},
        {{"codes", "adds", "Free"}, "", {}},
        {{"add", "codes"}, "", {}},
        {{"Show"}, "", {}},
        {{}, "", {}},
    };
    for (const auto& c : cases) {
        const auto match = table.match(c.words);
        // A null `command` is the answer for no match, so the checks below, which read through it,
        // must be skipped.
        if (c.name.empty()) {
            EXPECT_EQ(match.command, nullptr) << c.words.size();
            continue;
        }
        ASSERT_NE(match.command, nullptr) << c.name;
        EXPECT_EQ(match.command->name, c.name);
        EXPECT_EQ(match.args, c.args) << c.name;
    }
}

}  // namespace
}  // namespace kelvaro::server
