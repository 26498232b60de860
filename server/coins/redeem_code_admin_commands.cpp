/*
 * Lets an operator create, expire, revive, delete and list redeem codes through admin commands.
 * The handlers find CODE in args[0], so code_word has to run before anything else reads it. Wrong
 * input is thrown as a usage error before the store is touched, and a code the store does not know
 * is thrown as a failure. Success is printed only after the store call has returned.
 */
#include "server/coins/redeem_code_admin_commands.h"

#include <charconv>
#include <cstdint>

#include "server/operator/admin_error.h"
#include "server/storage/redeem_code_store.h"
#include "server/storage/time_text.h"

namespace kelvaro::server {

namespace {

// Equal to REDEEM_CODE_MAX, the limit the redeem handler reads a player's code with; raising only
// this one would allow codes that players cannot send.
constexpr std::size_t CODE_WORD_MAX = 32;
constexpr std::int64_t PAYOUT_MAX = 1'000'000;

using Args = std::vector<std::string>;

// The CODE every action but `list` starts with.
const std::string& code_word(const Args& args, const std::string& action) {
    // The length is counted in bytes, so a character encoded in several bytes uses up more than
    // one of the 32.
    if (args.empty() || args[0].empty() || args[0].size() > CODE_WORD_MAX) {
        throw admin_usage_error("codes " + action + " CODE (1 to 32 characters)");
    }
    return args[0];
}

// Parses the whole text or throws: "12x" leaves end short of the text's end, "+5" fails because
// from_chars takes no plus sign, and "-1" falls below the range. The message spells out
// PAYOUT_MAX, so the two have to change together.
std::int64_t parse_payout(const std::string& flag, const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > PAYOUT_MAX) {
        throw admin_usage_error(flag + " wants a whole number from 0 to 1000000");
    }
    return value;
}

// The code the flags after CODE describe; once per account unless --reusable.
RedeemCode parse_code_flags(const Args& args) {
    RedeemCode code;
    code.code = args[0];
    // Starts after CODE and steps over each value it uses. With CODE --coins 50 --reusable, i is 1
    // at --coins, 2 once 50 is taken and 3 at --reusable. A flag given twice keeps the later
    // value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--reusable") {
            code.one_time = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            throw admin_usage_error(flag + " needs a value");
        }
        // The next word is the value whatever it looks like, so "--message --reusable" stores the
        // text "--reusable" and leaves one_time unchanged.
        const std::string& value = args[++i];
        if (flag == "--coins") {
            code.coins = parse_payout(flag, value);
        } else if (flag == "--score") {
            code.score = parse_payout(flag, value);
        } else if (flag == "--summer") {
            code.summer_coins = parse_payout(flag, value);
        } else if (flag == "--message") {
            code.message = value;
        } else if (flag == "--until") {
            code.expires_at = parse_utc_time(value);
            if (!code.expires_at) {
                throw admin_usage_error("--until wants YYYY-MM-DDTHH:MM:SSZ (UTC)");
            }
        } else {
            throw admin_usage_error("unknown codes option " + flag);
        }
    }
    return code;
}

void add_code(const Args& args, AdminContext& context) {
    const std::string& word = code_word(args, "add");
    const RedeemCode code = parse_code_flags(args);
    // A message alone is not enough: at least one of the three payouts has to be above zero.
    if (code.coins == 0 && code.score == 0 && code.summer_coins == 0) {
        throw admin_usage_error("a code pays --coins, --score or --summer");
    }
    RedeemCodeStore(context.db).put(code);
    context.out << "code " << word << " set\n";
}

// Serves both expire and revive, which differ only in the flag and the wording. Redemption tests
// expires_at separately, so a code past its stored date is refused whatever this flag says.
void mark_code(const Args& args, AdminContext& context, bool expired) {
    const std::string action = expired ? "expire" : "revive";
    const std::string& word = code_word(args, action);
    require_argument_count(args, 1, "codes " + action);
    if (!RedeemCodeStore(context.db).set_expired(word, expired)) {
        throw admin_failure("no code " + word);
    }
    context.out << "code " << word << (expired ? " expired\n" : " active again\n");
}

void remove_code(const Args& args, AdminContext& context) {
    const std::string& word = code_word(args, "remove");
    require_argument_count(args, 1, "codes remove");
    if (!RedeemCodeStore(context.db).remove(word)) {
        throw admin_failure("no code " + word);
    }
    context.out << "code " << word << " removed\n";
}

// Shows the two ways a code can end separately, the expired flag and the until time, because
// either one stops redemption.
void print_code(std::ostream& out, const RedeemCode& code) {
    out << code.code << "  coins " << code.coins << "  score " << code.score << "  summer "
        << code.summer_coins << "  " << (code.one_time ? "once per account" : "reusable")
        << (code.expired ? "  expired" : "")
        << (code.expires_at ? "  until " + format_utc_time(*code.expires_at) : std::string())
        << "  \"" << code.message << "\"\n";
}

void list_codes(const Args& args, AdminContext& context) {
    require_argument_count(args, 0, "codes list");
    for (const auto& code : RedeemCodeStore(context.db).list()) {
        print_code(context.out, code);
    }
}

}  // namespace

void add_redeem_code_admin_commands(AdminCommandTable& table) {
    table.add({"codes add",
               "CODE [--coins N] [--score N] [--summer N] [--message TEXT] [--reusable] "
               "[--until YYYY-MM-DDTHH:MM:SSZ]",
               "add or replace a redeem code (once per account unless --reusable)", add_code});
    // mark_code takes a third argument that the table's handlers do not have, so a lambda supplies
    // it here and for revive.
    table.add({"codes expire", "CODE", "stop a redeem code being redeemed",
               [](const Args& args, AdminContext& context) { mark_code(args, context, true); }});
    table.add({"codes revive", "CODE", "let an expired redeem code be redeemed again",
               [](const Args& args, AdminContext& context) { mark_code(args, context, false); }});
    table.add({"codes remove", "CODE", "delete a redeem code", remove_code});
    table.add({"codes list", "", "print every redeem code", list_codes});
}

}  // namespace kelvaro::server
