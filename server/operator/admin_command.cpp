/*
 * Runs one operator command line: it takes off the data folder option, finds the command's row in
 * the table and calls its handler with either an opened database or just the folder. Handlers
 * signal trouble by throwing, and the outermost function turns that into a message on the error
 * stream and an exit code.
 */
#include "server/operator/admin_command.h"

#include "server/operator/admin_error.h"
#include "server/storage/database.h"

namespace kelvaro::server {

namespace {

constexpr const char* PREFIX = "kelvaro-server admin: ";

struct CommandLine {
    std::filesystem::path data_dir = "data";
    std::vector<std::string> words;  // the command and its arguments
};

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The option counts only ahead of the command. `--data d codes add` sets the folder, while
        // in `codes add --data d` all four words go to the command. Given twice, the last folder
        // wins.
        if (args[i] == "--data" && line.words.empty()) {
            if (i + 1 >= args.size()) {
                throw admin_usage_error("--data needs a folder");
            }
            line.data_dir = args[++i];
        } else {
            line.words.push_back(args[i]);
        }
    }
    return line;
}

// A group word alone or with a subcommand it does not have is a usage error; anything else
// is an unknown command, told with a pointer to the list rather than the list itself.
int refuse_unmatched(const AdminCommandTable& table, const std::vector<std::string>& words,
                     std::ostream& err) {
    // Needs at least one word; `run` has dealt with an empty command line before this.
    const std::string& command = words[0];
    const auto actions = table.subcommands(command);
    if (!actions.empty()) {
        if (words.size() < 2) {
            std::string choices;
            for (const auto& action : actions) {
                // The bar goes in front of every choice but the first, so "add" and "list" under
                // `codes` read "codes add|list".
                choices += (choices.empty() ? "" : "|") + action;
            }
            throw admin_usage_error(command + " " + choices);
        }
        throw admin_usage_error("unknown " + command + " action " + words[1]);
    }
    err << PREFIX << "unknown command " << command << "\n"
        << "run \"kelvaro-server admin help\" for the list of commands\n";
    return ADMIN_EXIT_USAGE;
}

int run(const AdminCommandTable& table, const std::vector<std::string>& args, Clock& clock,
        std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_command_line(args);
    const auto& words = line.words;
    // Handled before any database is opened, so help works without a data folder. The same text is
    // a success when asked for and a usage error when no command was given.
    if (words.empty() || words[0] == "--help" || words[0] == "help") {
        print_admin_help(table, out);
        return words.empty() ? ADMIN_EXIT_USAGE : ADMIN_EXIT_DONE;
    }
    const AdminCommandMatch match = table.match(words);
    if (!match.command) {
        return refuse_unmatched(table, words, err);
    }
    // Must stay ahead of the Database below, since a command of this kind may replace the file and
    // must not find it open.
    if (match.command->run_on_folder) {
        AdminFolderContext context{line.data_dir, clock, out};
        match.command->run_on_folder(match.args, context);
        return ADMIN_EXIT_DONE;
    }
    Database db(database_path(line.data_dir));
    AdminContext context{line.data_dir, db, clock, out};
    match.command->run(match.args, context);
    return ADMIN_EXIT_DONE;
}

}  // namespace

int run_admin_command(const AdminCommandTable& table, const std::vector<std::string>& args,
                      Clock& clock, std::ostream& out, std::ostream& err) {
    try {
        return run(table, args, clock, out, err);
    } catch (const AdminError& error) {
        err << PREFIX << error.what() << "\n";
        if (error.code() == ADMIN_EXIT_USAGE) {
            print_admin_help(table, err);
        }
        return error.code();
    } catch (const std::exception& error) {
        err << PREFIX << error.what() << "\n";
        return ADMIN_EXIT_FAILED;
    }
}

}  // namespace kelvaro::server
