/*
 * Carries out one operator command given as a list of words and turns the outcome into an exit
 * code. run takes off the data folder option, opens the database there and picks the branch for
 * the first word; the helpers parse numbers, files and redeem code options. Anything wrong is
 * thrown as an AdminError carrying its exit code, and run_admin_command catches it and prints the
 * message. Arguments are checked before the store is written to, so a refused command changes
 * nothing.
 */
#include "server/operator/admin_command.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/text.h"
#include "server/accounts/username_rules.h"
#include "server/availability/availability_handlers.h"
#include "server/storage/coin_store.h"
#include "server/storage/database.h"
#include "server/storage/event_log_store.h"
#include "server/storage/player_store.h"
#include "server/storage/redeem_code_store.h"
#include "server/storage/server_values.h"
#include "server/storage/time_text.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t ADMIN_FILE_MAX = 256 * 1024;
constexpr std::size_t ANNOUNCEMENT_MAX = 500;

// An error that carries the exit code of the process: 2 for a wrongly typed command, which also
// gets the usage text printed, and 1 for a well-formed command that couldn't be carried out.
class AdminError : public std::runtime_error {
  public:
    AdminError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

AdminError usage(const std::string& message) {
    return AdminError(message, 2);
}
AdminError failure(const std::string& message) {
    return AdminError(message, 1);
}

// Reads at most one byte more than the limit. That extra byte tells a file of exactly 262144
// bytes, which is accepted, from a longer one without reading the rest.
std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw failure("cannot read " + path);
    }
    std::string text;
    text.resize(ADMIN_FILE_MAX + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read early; gcount gives the bytes that really arrived, and the
    // padding is cut off.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > ADMIN_FILE_MAX) {
        throw failure(path + " is larger than " + std::to_string(ADMIN_FILE_MAX) + " bytes");
    }
    return text;
}

// Accepts a bare list or an object that holds it under wrapper_key, so both [...] and {"polls":
// [...]} work for polls. The entries must be objects, but their fields aren't checked here.
Json read_json_list(const std::string& path, const char* wrapper_key) {
    // The false turns off exceptions: broken JSON gives a discarded value, which is neither object
    // nor array and so ends in the "must hold a JSON list" failure.
    Json parsed = Json::parse(read_text_file(path), nullptr, false);
    if (parsed.is_object() && parsed.contains(wrapper_key)) {
        parsed = parsed[wrapper_key];
    }
    if (!parsed.is_array()) {
        throw failure(path + " must hold a JSON list");
    }
    if (!json_depth_within(parsed, 8)) {
        throw failure(path + " is nested too deeply");
    }
    for (const auto& entry : parsed) {
        if (!entry.is_object()) {
            throw failure(path + ": every entry must be an object");
        }
    }
    return parsed;
}

// Fractions are allowed, trailing text isn't. Writing the test as !(value > 0) refuses NaN as well
// as 0 and negative numbers.
double parse_amount(const std::string& flag, const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0)) {
        throw usage(flag + " wants a positive number");
    }
    return value;
}

// Declared ahead because run_codes calls it before its definition.
void need(const std::vector<std::string>& words, std::size_t count, const std::string& command);

// Whole numbers only: "2.5" leaves ".5" unread and is refused. Zero is allowed, and a number too
// large for 64 bits is reported by from_chars through ec.
std::int64_t parse_count(const std::string& flag, const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 1'000'000) {
        throw usage(flag + " wants a whole number from 0 to 1000000");
    }
    return value;
}

// The expired mark and the end time are separate: a code switched off by hand shows the first, one
// with a set end shows the second, and a code can show both.
void print_code(std::ostream& out, const RedeemCode& code) {
    out << code.code << "  coins " << code.coins << "  score " << code.score << "  summer "
        << code.summer_coins << "  " << (code.one_time ? "once per account" : "reusable")
        << (code.expired ? "  expired" : "")
        << (code.expires_at ? "  until " + format_utc_time(*code.expires_at) : std::string())
        << "  \"" << code.message << "\"\n";
}

// `codes add|expire|revive|remove|list ...`
void run_codes(const std::vector<std::string>& words, RedeemCodeStore& codes, std::ostream& out) {
    // The words still include "codes" itself, so the action is words[1] and the code words[2].
    if (words.size() < 2) {
        throw usage("codes add|expire|revive|remove|list");
    }
    const std::string& action = words[1];
    if (action == "list") {
        need(words, 2, "codes list");
        for (const auto& code : codes.list()) {
            print_code(out, code);
        }
        return;
    }
    // Applies to the actions other than list, and runs before the action is recognised, so a
    // mistyped action without a code gets this message.
    if (words.size() < 3 || words[2].empty() || words[2].size() > 32) {
        throw usage("codes " + action + " CODE (1 to 32 characters)");
    }
    const std::string& word = words[2];
    if (action == "add") {
        RedeemCode code;
        code.code = word;
        for (std::size_t i = 3; i < words.size(); ++i) {
            const std::string& flag = words[i];
            // The one flag without a value, so it's handled before the check that a value follows.
            if (flag == "--reusable") {
                code.one_time = false;
                continue;
            }
            if (i + 1 >= words.size()) {
                throw usage(flag + " needs a value");
            }
            const std::string& value = words[++i];
            if (flag == "--coins") {
                code.coins = parse_count(flag, value);
            } else if (flag == "--score") {
                code.score = parse_count(flag, value);
            } else if (flag == "--summer") {
                code.summer_coins = parse_count(flag, value);
            } else if (flag == "--message") {
                code.message = value;
            } else if (flag == "--until") {
                code.expires_at = parse_utc_time(value);
                if (!code.expires_at) {
                    throw usage("--until wants YYYY-MM-DDTHH:MM:SSZ (UTC)");
                }
            } else {
                throw usage("unknown codes option " + flag);
            }
        }
        // parse_count lets zeros through, so "--coins 0 --score 0 --summer 0" gets this far and is
        // refused as a code that pays nothing.
        if (code.coins == 0 && code.score == 0 && code.summer_coins == 0) {
            throw usage("a code pays --coins, --score or --summer");
        }
        codes.put(code);
        out << "code " << word << " set\n";
    } else if (action == "expire" || action == "revive") {
        // expire and revive share this branch: the comparison passes true for expire and false for
        // revive.
        need(words, 3, "codes " + action);
        if (!codes.set_expired(word, action == "expire")) {
            throw failure("no code " + word);
        }
        out << "code " << word << (action == "expire" ? " expired\n" : " active again\n");
    } else if (action == "remove") {
        need(words, 3, "codes remove");
        if (!codes.remove(word)) {
            throw failure("no code " + word);
        }
        out << "code " << word << " removed\n";
    } else {
        throw usage("unknown codes action " + action);
    }
}

// The count includes the command word, so "unban USER" needs 2. An argument with spaces must reach
// this as one word.
void need(const std::vector<std::string>& words, std::size_t count, const std::string& command) {
    if (words.size() != count) {
        throw usage(command + ": wrong number of arguments");
    }
}

// Returns 0 when the command was carried out and throws otherwise; only the help output below has
// a return code of its own.
int run(const std::vector<std::string>& args, Clock& clock, std::ostream& out) {
    std::filesystem::path data_dir = "data";
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --data counts only before the first command word. After that it's an ordinary word, so a
        // later "--data" can't change the folder.
        if (args[i] == "--data" && words.empty()) {
            if (i + 1 >= args.size()) {
                throw usage("--data needs a folder");
            }
            data_dir = args[++i];
        } else {
            words.push_back(args[i]);
        }
    }
    // Answered before the database is opened, so asking for help needs no data folder. Giving no
    // command prints the same text but returns 2 as a mistake, while asking for help returns 0.
    if (words.empty() || words[0] == "--help" || words[0] == "help") {
        out << ADMIN_USAGE;
        return words.empty() ? 2 : 0;
    }
    const std::string& command = words[0];
    // The stores below all work on this one connection, so it has to be declared before them and
    // outlive them.
    Database db(database_path(data_dir));
    ServerValues values(db);
    PlayerStore players(db);
    EventLogStore events(db);
    RedeemCodeStore codes(db);

    if (command == "maintenance") {
        need(words, 2, command);
        if (words[1] != "on" && words[1] != "off") {
            throw usage("maintenance on|off");
        }
        values.set_maintenance(words[1] == "on");
        out << "maintenance " << words[1] << "\n";
    } else if (command == "announcement") {
        // An empty text still counts as a word, so it passes this check and clears the
        // announcement.
        need(words, 2, command);
        if (utf8_length(words[1]) > ANNOUNCEMENT_MAX) {
            throw failure("announcement is longer than " + std::to_string(ANNOUNCEMENT_MAX) +
                          " characters");
        }
        values.set(VALUE_ANNOUNCEMENT, words[1]);
        out << (words[1].empty() ? "announcement cleared\n" : "announcement set\n");
    } else if (command == "credits") {
        need(words, 2, command);
        // The file is read before the value is set, so an unreadable or oversized file leaves the
        // old credits in place.
        values.set(VALUE_CREDITS, read_text_file(words[1]));
        out << "credits set\n";
    } else if (command == "map-events") {
        need(words, 3, command);
        if (words[1].empty() || words[1].size() > MAP_NAME_MAX) {
            throw usage("map name must be 1 to " + std::to_string(MAP_NAME_MAX) + " characters");
        }
        // Within this branch, events is the parsed list and hides the event log store of the same
        // name.
        const Json events = read_json_list(words[2], "events");
        values.set_map_events(words[1], events);
        out << events.size() << " event(s) set for map " << words[1] << "\n";
    } else if (command == "polls") {
        need(words, 2, command);
        const Json polls = read_json_list(words[1], "polls");
        // Stored as the bare list, even if the file had it wrapped in an object.
        values.set(VALUE_POLLS, polls.dump());
        out << polls.size() << " poll(s) set\n";
    } else if (command == "rank") {
        need(words, 3, command);
        if (!is_known_rank(words[2])) {
            throw usage("unknown rank " + words[2]);
        }
        // No rank of an acting player is compared here, so this command can give any known rank,
        // owner included.
        if (!players.set_rank(words[1], words[2])) {
            throw failure("no player " + words[1]);
        }
        out << words[1] << " is now " << words[2] << "\n";
    } else if (command == "ban") {
        if (words.size() < 2) {
            throw usage(
                "ban USER [--reason TEXT] [--by NAME] [--hours N | --days N | --until TIME]");
        }
        // expires stays unset without a duration or --until, and the ban is then permanent.
        BanDetails ban;
        ban.admin = "server";
        // Flags start after the command and the player, and each takes the next word as its value.
        // The last one given wins: "--days 2 --hours 1" ends in one hour.
        for (std::size_t i = 2; i < words.size(); ++i) {
            const std::string& flag = words[i];
            if (i + 1 >= words.size()) {
                throw usage(flag + " needs a value");
            }
            const std::string& value = words[++i];
            if (flag == "--reason") {
                ban.reason = value;
            } else if (flag == "--by") {
                ban.admin = value;
            } else if (flag == "--hours") {
                // Counted from now in seconds, so "--hours 2" adds 7200 and "--days 2" adds
                // 172800.
                ban.expires = clock.epoch_seconds() + parse_amount(flag, value) * 3600;
            } else if (flag == "--days") {
                ban.expires = clock.epoch_seconds() + parse_amount(flag, value) * 86400;
            } else if (flag == "--until") {
                ban.expires = parse_utc_time(value);
                if (!ban.expires) {
                    throw usage("--until wants YYYY-MM-DDTHH:MM:SSZ (UTC)");
                }
            } else {
                throw usage("unknown ban option " + flag);
            }
        }
        // An unknown name throws here, so no ban event is recorded for it.
        if (!players.ban(words[1], ban)) {
            throw failure("no player " + words[1]);
        }
        // A running server picks this up and pushes "banned" to the player's connections.
        events.record_operator_event("ban", words[1], clock.epoch_seconds());
        out << words[1] << " banned "
            << (ban.expires ? "until " + format_utc_time(*ban.expires) : std::string("for good"))
            << "\n";
    } else if (command == "unban") {
        need(words, 2, command);
        if (!players.unban(words[1])) {
            throw failure("no player " + words[1]);
        }
        out << words[1] << " unbanned\n";
    } else if (command == "coins") {
        need(words, 3, command);
        std::int64_t amount = 0;
        const std::string& text = words[2];
        // from_chars reads a minus sign but not a plus, so a leading plus is skipped: "+50" is
        // parsed from "50", and "-50" as it stands. A lone "+" leaves nothing to parse and is
        // refused.
        const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
        const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), amount);
        if (ec != std::errc() || end != text.data() + text.size() || amount == 0 ||
            amount > 1'000'000'000 || amount < -1'000'000'000) {
            throw usage("coins USER +N|-N");
        }
        // The coin store works with player ids, so the name is resolved first.
        const auto player = players.find(words[1]);
        if (!player) {
            throw failure("no player " + words[1]);
        }
        const auto outcome =
            CoinStore(db).adjust(player->id, amount, "operator", clock.epoch_seconds());
        // The adjustment can be refused as well; the store's own reason then becomes the error
        // message, with exit code 1.
        if (!outcome.ok) {
            throw failure(outcome.refusal);
        }
        out << words[1] << " has " << outcome.balance << " coins\n";
    } else if (command == "codes") {
        run_codes(words, codes, out);
    } else if (command == "show") {
        need(words, 1, command);
        out << "maintenance: " << (values.maintenance() ? "on" : "off") << "\n"
            << "announcement: " << values.get(VALUE_ANNOUNCEMENT).value_or("") << "\n"
            << "credits: " << values.get(VALUE_CREDITS).value_or("").size() << " bytes\n";
    } else {
        throw usage("unknown command " + command);
    }
    return 0;
}

}  // namespace

// The boundary for exceptions: those derived from std::exception are turned into a message on err
// and a nonzero exit code.
int run_admin_command(const std::vector<std::string>& args, Clock& clock, std::ostream& out,
                      std::ostream& err) {
    try {
        return run(args, clock, out);
    } catch (const AdminError& error) {
        err << "kelvaro-server admin: " << error.what() << "\n";
        if (error.code() == 2) {
            err << ADMIN_USAGE;
        }
        return error.code();
    } catch (const std::exception& error) {
        // Errors from elsewhere, such as the database, count as failures and don't bring up the
        // usage text.
        err << "kelvaro-server admin: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace kelvaro::server
