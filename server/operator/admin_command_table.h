#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "server/storage/database.h"

namespace kelvaro::server {

// What an operator command works on: the data folder and its database, the clock, and where
// its report goes.
struct AdminContext {
    const std::filesystem::path& data_dir;
    Database& db;
    Clock& clock;
    std::ostream& out;
};

// The words after the command's name. A handler reports on `context.out` and refuses by
// throwing AdminError (admin_error.h).
using AdminHandler =
    std::function<void(const std::vector<std::string>& args, AdminContext& context)>;

// What a command that must not open the database works on (a restore replaces it): the
// data folder, the clock and where its report goes.
struct AdminFolderContext {
    const std::filesystem::path& data_dir;
    Clock& clock;
    std::ostream& out;
};

using AdminFolderHandler =
    std::function<void(const std::vector<std::string>& args, AdminFolderContext& context)>;

// One row of `kelvaro-server admin`: what `admin help` prints and what runs. A row has either
// handler: `run` gets the opened database, `run_on_folder` only the folder.
struct AdminCommand {
    AdminCommand(std::string command_name, std::string synopsis, std::string one_line,
                 AdminHandler handler)
        : name(std::move(command_name)),
          arguments(std::move(synopsis)),
          help(std::move(one_line)),
          run(std::move(handler)) {}
    AdminCommand(std::string command_name, std::string synopsis, std::string one_line,
                 AdminFolderHandler handler)
        : name(std::move(command_name)),
          arguments(std::move(synopsis)),
          help(std::move(one_line)),
          run_on_folder(std::move(handler)) {}

    std::string name;       // one word, or a group word and its subcommand: "codes add"
    std::string arguments;  // the synopsis after the name; empty when it takes none
    std::string help;       // one line
    AdminHandler run;
    AdminFolderHandler run_on_folder;
};

// The row a command line names and the words after that name.
struct AdminCommandMatch {
    const AdminCommand* command = nullptr;
    std::vector<std::string> args;
};

// The operator commands in the order they were added (the order `admin help` lists them).
class AdminCommandTable {
  public:
    // Throws std::logic_error for an empty or already taken name, or a name that would make
    // one command a group word of another.
    void add(AdminCommand command);

    // The row whose name the first words of `words` spell; no command when none does.
    AdminCommandMatch match(const std::vector<std::string>& words) const;
    // The second words of the rows named "`group` WORD", in table order.
    std::vector<std::string> subcommands(const std::string& group) const;
    const std::vector<AdminCommand>& rows() const { return rows_; }

  private:
    std::vector<AdminCommand> rows_;
};

// The usage line, then a line per row (name, arguments, help) and one for `help` itself.
void print_admin_help(const AdminCommandTable& table, std::ostream& out);

}  // namespace kelvaro::server
