/*
 * Lets an operator add coins to one account or take them away through an admin command. The
 * handler checks the argument count, then the amount, then the player, so a bad amount is refused
 * before the database is read. The store applies the change, and a refusal from it becomes the
 * command's failure.
 */
#include "server/coins/coin_admin_commands.h"

#include <charconv>
#include <cstdint>

#include "server/operator/admin_error.h"
#include "server/storage/coin_store.h"
#include "server/storage/player_store.h"

namespace kelvaro::server {

namespace {

constexpr std::int64_t CORRECTION_MAX = 1'000'000'000;

// "+N" or "-N", not zero, at most CORRECTION_MAX either way.
std::int64_t parse_correction(const std::string& text) {
    std::int64_t amount = 0;
    // from_chars accepts a minus sign but no plus, so a leading + is stepped over.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), amount);
    // A partial parse counts as a failure: "12x" stops at the x, so end falls short of the text's
    // end.
    if (ec != std::errc() || end != text.data() + text.size() || amount == 0 ||
        amount > CORRECTION_MAX || amount < -CORRECTION_MAX) {
        throw admin_usage_error("coins USER +N|-N");
    }
    return amount;
}

void correct_coins(const std::vector<std::string>& args, AdminContext& context) {
    require_argument_count(args, 2, "coins");
    const std::int64_t amount = parse_correction(args[1]);
    const auto player = PlayerStore(context.db).find(args[0]);
    if (!player) {
        throw admin_failure("no player " + args[0]);
    }
    const auto outcome =
        CoinStore(context.db).adjust(player->id, amount, "operator", context.clock.epoch_seconds());
    if (!outcome.ok) {
        throw admin_failure(outcome.refusal);
    }
    context.out << args[0] << " has " << outcome.balance << " coins\n";
}

}  // namespace

void add_coin_admin_commands(AdminCommandTable& table) {
    table.add(
        {"coins", "USER +N|-N", "correct a coin balance (written to the ledger)", correct_coins});
}

}  // namespace kelvaro::server
