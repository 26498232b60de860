/*
 * Keeps the operator commands as an ordered list of rows and finds one by comparing whole words,
 * not characters. Adding, matching and listing subcommands all split a row's name with the same
 * helper, so extra spaces in a name make no difference. `add` refuses a name that is a word prefix
 * of another, and `match` relies on that: the first row that fits is the one possible answer.
 */
#include "server/operator/admin_command_table.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace kelvaro::server {

namespace {

// Where the help text starts on a line of `admin help`.
constexpr std::size_t HELP_COLUMN = 33;

std::vector<std::string> name_words(const std::string& name) {
    std::istringstream in(name);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// True when `words` begins with every word of `prefix`.
bool starts_with_words(const std::vector<std::string>& words,
                       const std::vector<std::string>& prefix) {
    return prefix.size() <= words.size() && std::equal(prefix.begin(), prefix.end(), words.begin());
}

// A synopsis of up to 30 characters shares the line with its help: with the indent it takes 32
// columns, which leaves one space. From 31 on, the help drops to a line of its own.
void print_row(std::ostream& out, const std::string& synopsis, const std::string& help) {
    const std::string left = "  " + synopsis;
    if (left.size() < HELP_COLUMN) {
        out << left << std::string(HELP_COLUMN - left.size(), ' ') << help << "\n";
    } else {
        out << left << "\n" << std::string(HELP_COLUMN, ' ') << help << "\n";
    }
}

}  // namespace

void AdminCommandTable::add(AdminCommand command) {
    const auto words = name_words(command.name);
    if (words.empty()) {
        throw std::logic_error("an operator command needs a name");
    }
    for (const auto& row : rows_) {
        const auto taken = name_words(row.name);
        // Tested both ways because either name may be the shorter: "codes" and "codes add" clash
        // whichever comes first. Equal names clash too.
        if (starts_with_words(words, taken) || starts_with_words(taken, words)) {
            throw std::logic_error("operator command \"" + command.name + "\" clashes with \"" +
                                   row.name + "\"");
        }
    }
    rows_.push_back(std::move(command));
}

AdminCommandMatch AdminCommandTable::match(const std::vector<std::string>& words) const {
    for (const auto& row : rows_) {
        const auto name = name_words(row.name);
        if (starts_with_words(words, name)) {
            // The result points into `rows_`, so it holds only while the table lives and no
            // further row is added.
            return {&row, {words.begin() + static_cast<std::ptrdiff_t>(name.size()), words.end()}};
        }
    }
    return {};
}

std::vector<std::string> AdminCommandTable::subcommands(const std::string& group) const {
    std::vector<std::string> found;
    for (const auto& row : rows_) {
        const auto name = name_words(row.name);
        if (name.size() > 1 && name[0] == group) {
            found.push_back(name[1]);
        }
    }
    return found;
}

void print_admin_help(const AdminCommandTable& table, std::ostream& out) {
    out << "usage: kelvaro-server admin [--data DIR] COMMAND\n"
        << "commands:\n";
    for (const auto& row : table.rows()) {
        print_row(out, row.arguments.empty() ? row.name : row.name + " " + row.arguments, row.help);
    }
    print_row(out, "help", "print this list");
}

}  // namespace kelvaro::server
