/*
 * Implements the "polls" operator command: creating, closing and listing polls, or replacing them
 * all from a JSON file. The command function picks a subcommand by the first word and treats any
 * other single word as a file. Bad input is reported by throwing, and both create and import check
 * everything before they touch the store, so a refused command changes nothing.
 */
#include "server/ranking/poll_admin_commands.h"

#include <cmath>
#include <optional>

#include "platform/text.h"
#include "server/operator/admin_error.h"
#include "server/operator/admin_files.h"
#include "server/storage/poll_store.h"
#include "services/iso_time.h"

namespace kelvaro::server {

namespace {

using Args = std::vector<std::string>;

constexpr const char* POLLS_USAGE =
    "polls create QUESTION CLOSES OPTION OPTION... | close ID | list | FILE";

// "never", an ISO 8601 time, or a time from now: "90m", "12h", "3d".
std::optional<double> closing_time(const std::string& text, double now) {
    // No value stands for a poll that stays open until it is closed by hand.
    if (text == "never") {
        return std::nullopt;
    }
    if (const auto at = parse_iso8601(text)) {
        return *at;
    }
    const char unit = text.empty() ? '\0' : text.back();
    // Splits off the last character as the unit: "90m" gives the digits "90" and a scale of 60, so
    // the poll closes 5400 seconds from now. Empty text has no unit and ends as a usage error.
    const std::string digits = text.substr(0, text.empty() ? 0 : text.size() - 1);
    const double scale = unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
    // Digits are checked first because stod would also take signs, exponents and trailing text;
    // six digits at most keep the result small.
    if (scale == 0 || digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        throw admin_usage_error("CLOSES must be never, an ISO 8601 time or a count of m, h or d");
    }
    return now + std::stod(digits) * scale;
}

// Counts characters rather than bytes, so accented letters and emoji do not shorten what may be
// written.
void require_chars(const std::string& text, std::size_t max, const char* what) {
    if (text.empty() || utf8_length(text) > max) {
        throw admin_failure(std::string(what) + " must be 1 to " + std::to_string(max) +
                            " characters");
    }
}

void create_poll(const Args& args, AdminContext& context) {
    // The subcommand word is args[0], so five arguments mean a question, a closing time and at
    // least two options.
    if (args.size() < 5) {
        throw admin_usage_error("polls create QUESTION CLOSES OPTION OPTION...");
    }
    // One reading of the clock serves both the relative closing time and the creation time.
    const double now = context.clock.epoch_seconds();
    const std::string& question = args[1];
    require_chars(question, POLL_QUESTION_MAX, "the question");
    const auto closes = closing_time(args[2], now);
    const std::vector<std::string> labels(args.begin() + 3, args.end());
    if (labels.size() > POLL_OPTIONS_MAX) {
        throw admin_failure("a poll has at most " + std::to_string(POLL_OPTIONS_MAX) + " options");
    }
    for (const std::string& label : labels) {
        require_chars(label, POLL_LABEL_MAX, "an option");
    }
    const std::string id = PollStore(context.db).create(question, labels, closes, now);
    context.out << "poll " << id << " created\n";
}

void close_poll(const Args& args, AdminContext& context) {
    if (args.size() != 2) {
        throw admin_usage_error("polls close ID");
    }
    // A false result is reported as an id that does not exist.
    if (!PollStore(context.db).close(args[1], context.clock.epoch_seconds())) {
        throw admin_failure("no poll " + args[1]);
    }
    context.out << "poll " << args[1] << " closed\n";
}

void list_polls(const Args& args, AdminContext& context) {
    if (args.size() != 1) {
        throw admin_usage_error("polls list");
    }
    const double now = context.clock.epoch_seconds();
    for (const PollRow& poll : PollStore(context.db).list_all()) {
        // A poll's row starts with its id and each option's row starts with a tab, which lets a
        // script tell the two apart.
        context.out << poll.id << "\t" << (poll.open_at(now) ? "open" : "closed") << "\t"
                    << (poll.closes_at ? format_iso8601_utc(*poll.closes_at) : "never") << "\t"
                    << poll.question << "\n";
        for (const PollOptionRow& option : poll.options) {
            context.out << "\t" << option.id << "\t" << option.votes << "\t" << option.label
                        << "\n";
        }
    }
}

// Takes an id as text or as a whole number and returns text either way: 7 and "7" become the same
// id and clash in the duplicate checks. The length limit here is in bytes, and empty text is
// refused.
std::string id_text(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it != record.end() && it->is_string() && !it->get_ref<const std::string&>().empty() &&
        it->get_ref<const std::string&>().size() <= POLL_ID_MAX) {
        return it->get<std::string>();
    }
    if (it != record.end() && (it->is_number_integer() || it->is_number_unsigned())) {
        return it->dump();
    }
    throw admin_failure(std::string("every poll and option needs an ") + key +
                        " (text or a whole number)");
}

std::string text_of(const Json& record, const char* key, std::size_t max) {
    const auto it = record.find(key);
    // A missing field and null both read as empty, so a question or label may be left out of an
    // imported file; a value of another type is refused.
    if (it == record.end() || it->is_null()) {
        return "";
    }
    if (!it->is_string() || utf8_length(it->get_ref<const std::string&>()) > max) {
        throw admin_failure(std::string(key) + " must be text of at most " + std::to_string(max) +
                            " characters");
    }
    return it->get<std::string>();
}

PollOptionRow read_option(const Json& record) {
    if (!record.is_object()) {
        throw admin_failure("options must be objects");
    }
    PollOptionRow option{id_text(record, "id"), text_of(record, "label", POLL_LABEL_MAX), 0};
    if (const auto votes = record.find("votes"); votes != record.end() && !votes->is_null()) {
        // The JSON parser stores whole numbers without a minus sign as unsigned, so 3 passes while
        // -1, 3.0 and "3" are refused. A missing or null count stays 0.
        if (!votes->is_number_unsigned()) {
            throw admin_failure("votes must be a whole number of at least 0");
        }
        option.votes = votes->get<std::int64_t>();
    }
    return option;
}

PollRow read_poll_record(const Json& record) {
    PollRow poll;
    poll.id = id_text(record, "id");
    poll.question = text_of(record, "question", POLL_QUESTION_MAX);
    const std::string closes = text_of(record, "closes_at", 64);
    // Missing, null or empty leaves closes_at unset, so the poll never closes by time. Only ISO
    // times are taken here; "never" and "3d" belong to the create command and fail.
    if (!closes.empty()) {
        poll.closes_at = parse_iso8601(closes);
        if (!poll.closes_at) {
            throw admin_failure("closes_at must be an ISO 8601 time or null");
        }
    }
    const auto options = record.find("options");
    // Only the upper limit is checked: an imported poll may have one option or none, unlike a
    // created one, which needs two.
    if (options == record.end() || !options->is_array() || options->size() > POLL_OPTIONS_MAX) {
        throw admin_failure("options must be a list of at most " +
                            std::to_string(POLL_OPTIONS_MAX) + " options");
    }
    for (const Json& item : *options) {
        poll.options.push_back(read_option(item));
        // Compares the newest option with those before it; the bound i + 1 keeps it from matching
        // itself.
        for (std::size_t i = 0; i + 1 < poll.options.size(); ++i) {
            if (poll.options[i].id == poll.options.back().id) {
                throw admin_failure("option ids repeat in poll " + poll.id);
            }
        }
    }
    return poll;
}

void import_polls(const Args& args, AdminContext& context) {
    const Json list = read_admin_json_list(context, args[0], "polls");
    std::vector<PollRow> polls;
    for (const Json& record : list) {
        polls.push_back(read_poll_record(record));
        for (std::size_t i = 0; i + 1 < polls.size(); ++i) {
            if (polls[i].id == polls.back().id) {
                throw admin_failure("poll id " + polls.back().id + " repeats");
            }
        }
    }
    // Reached only when every record has been read and checked, so one bad record leaves the
    // stored polls as they were. An empty list is passed on too and replaces them with nothing.
    PollStore(context.db).replace_all(polls, context.clock.epoch_seconds());
    context.out << polls.size() << " poll(s) set\n";
}

void polls_command(const Args& args, AdminContext& context) {
    if (args.empty()) {
        throw admin_usage_error(POLLS_USAGE);
    }
    // The subcommand words are matched before the file case, so a file named "list", "close" or
    // "create" cannot be imported by that bare name.
    if (args[0] == "create") {
        create_poll(args, context);
    } else if (args[0] == "close") {
        close_poll(args, context);
    } else if (args[0] == "list") {
        // Must stay ahead of the one-argument test below, which would otherwise take "list" for a
        // file.
        list_polls(args, context);
    } else if (args.size() == 1) {
        import_polls(args, context);
    } else {
        throw admin_usage_error(POLLS_USAGE);
    }
}

}  // namespace

void add_poll_admin_commands(AdminCommandTable& table) {
    // One row: a file argument (replace every poll) and the subcommands share the word.
    table.add({"polls", "create QUESTION CLOSES OPTION... | close ID | list | FILE",
               "create, close or list polls (CLOSES: never, an ISO time, 90m, 12h, 3d), or "
               "replace them all from a JSON list",
               polls_command});
}

}  // namespace kelvaro::server
