/*
 * Carries out the operator's rank and ban commands directly on the player store. Each handler
 * checks its arguments first, makes one store change for the username in args[0], and turns a
 * false result into a failure that names the player. Rank and ban changes then record an operator
 * event, which comes after the write so that a failed command leaves none and a reader of the
 * event finds the change in place.
 */
#include "server/moderation/moderation_admin_commands.h"

#include <charconv>

#include "server/accounts/username_rules.h"
#include "server/operator/admin_error.h"
#include "server/storage/event_log_store.h"
#include "server/storage/player_store.h"
#include "server/storage/time_text.h"

namespace kelvaro::server {

namespace {

using Args = std::vector<std::string>;

double parse_positive_amount(const std::string& flag, const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12h" is refused although it starts with a number.
    // Writing !(value > 0) instead of value <= 0 also refuses NaN, which compares false both ways.
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0)) {
        throw admin_usage_error(flag + " wants a positive number");
    }
    return value;
}

// The ban the flags after USER describe: issued by "server" and permanent unless told.
BanDetails parse_ban_flags(const Args& args, Clock& clock) {
    BanDetails ban;
    ban.admin = "server";
    // Starts after USER and reads pairs: in "bob --hours 2 --reason spam", i is 1 for --hours, its
    // value is at 2, and the next flag is at 3. The value is taken as it is, even if it looks like
    // a flag.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (i + 1 >= args.size()) {
            throw admin_usage_error(flag + " needs a value");
        }
        const std::string& value = args[++i];
        if (flag == "--reason") {
            ban.reason = value;
        } else if (flag == "--by") {
            ban.admin = value;
        } else if (flag == "--hours") {
            // "--hours 2" adds 7200 seconds to the present time and "--days 1.5" adds 129600. The
            // time options all write the same field, so the last one given wins.
            ban.expires = clock.epoch_seconds() + parse_positive_amount(flag, value) * 3600;
        } else if (flag == "--days") {
            ban.expires = clock.epoch_seconds() + parse_positive_amount(flag, value) * 86400;
        } else if (flag == "--until") {
            ban.expires = parse_utc_time(value);
            if (!ban.expires) {
                throw admin_usage_error("--until wants YYYY-MM-DDTHH:MM:SSZ (UTC)");
            }
        } else {
            throw admin_usage_error("unknown ban option " + flag);
        }
    }
    return ban;
}

void set_rank(const Args& args, AdminContext& context) {
    require_argument_count(args, 2, "rank");
    // Any known rank is accepted, owner included; the limits on who may be changed apply to the
    // in-game request, not here.
    if (!is_known_rank(args[1])) {
        throw admin_usage_error("unknown rank " + args[1]);
    }
    if (!PlayerStore(context.db).set_rank(args[0], args[1])) {
        throw admin_failure("no player " + args[0]);
    }
    // A running server picks this up and pushes "rank_changed" to the player's connections.
    EventLogStore(context.db).record_operator_event("rank", args[0], context.clock.epoch_seconds());
    context.out << args[0] << " is now " << args[1] << "\n";
}

void ban_player(const Args& args, AdminContext& context) {
    if (args.empty()) {
        throw admin_usage_error(
            "ban USER [--reason TEXT] [--by NAME] [--hours N | --days N | --until TIME]");
    }
    // Parsed before the store is touched, so a bad option bans nobody. An empty expires is what
    // makes the ban permanent.
    const BanDetails ban = parse_ban_flags(args, context.clock);
    if (!PlayerStore(context.db).ban(args[0], ban)) {
        throw admin_failure("no player " + args[0]);
    }
    // A running server picks this up and pushes "banned" to the player's connections.
    EventLogStore(context.db).record_operator_event("ban", args[0], context.clock.epoch_seconds());
    context.out << args[0] << " banned "
                << (ban.expires ? "until " + format_utc_time(*ban.expires)
                                : std::string("for good"))
                << "\n";
}

void unban_player(const Args& args, AdminContext& context) {
    require_argument_count(args, 1, "unban");
    if (!PlayerStore(context.db).unban(args[0])) {
        throw admin_failure("no player " + args[0]);
    }
    context.out << args[0] << " unbanned\n";
}

}  // namespace

void add_moderation_admin_commands(AdminCommandTable& table) {
    table.add({"rank", "USER RANK", "set a staff rank (player, moderator, admin, developer, owner)",
               set_rank});
    table.add({"ban",
               "USER [--reason TEXT] [--by NAME] [--hours N | --days N | --until "
               "YYYY-MM-DDTHH:MM:SSZ]",
               "ban an account (permanent without a duration)", ban_player});
    table.add({"unban", "USER", "lift a ban", unban_player});
}

}  // namespace kelvaro::server
