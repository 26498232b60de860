/*
 * Serves the coin balance over HTTP and turns earn and spend requests into calls on
 * services.coins. Both POST routes go through read_request, which yields either the player, amount
 * and body or a finished refusal. The reason or item is then parsed, and the claimed amount of a
 * wave, quest or purchase is compared with the server's own figure; kills and codes are passed on
 * for the store to judge. The store's outcome is mapped to a status by outcome_reply or
 * wave_reply.
 */
#include "server/coins/coin_routes.h"

#include <algorithm>
#include <variant>

#include "server/coins/coin_rules.h"
#include "server/coins/quest_reward_rule.h"
#include "server/transport/payload_fields.h"
#include "services/daily_quest_draw.h"
#include "services/quest_pool.h"

namespace kelvaro::server {

namespace {

constexpr std::size_t REASON_MAX = 80;

// Both names carry the same number, and the header promises both to callers, so neither can be
// dropped alone.
HttpReply balance_reply(std::int64_t coins) {
    return {200, ok_reply({{"coins", coins}, {"balance", coins}})};
}

HttpReply refusal(int status, const std::string& msg) {
    return {status, error_reply(msg)};
}

HttpReply outcome_reply(const CoinOutcome& outcome) {
    if (outcome.ok) {
        return balance_reply(outcome.balance);
    }
    return refusal(outcome.conflict ? 409 : 403, outcome.refusal);
}

// A wave claim that waits for its kills: 202, the balance as it stands (without the bonus).
HttpReply wave_reply(const CoinOutcome& outcome, std::int64_t wave) {
    // Only a claim that is both ok and held gets the 202; a paid or refused one takes the ordinary
    // mapping.
    if (!outcome.ok || !outcome.held) {
        return outcome_reply(outcome);
    }
    return {202, ok_reply({{"coins", outcome.balance},
                           {"balance", outcome.balance},
                           {"held", true},
                           {"msg", "Wave " + std::to_string(wave) +
                                       " bonus held until this game session's kill reports "
                                       "cover the waves before it"}})};
}

// The session behind a username + token pair; null when it is not valid.
std::optional<std::int64_t> session_of(ServerServices& services, const std::string& username,
                                       const std::string& token) {
    // The GET route passes its path and query text straight in, so the lengths are bounded here
    // before the session lookup. 64 and 128 match the limits read_request gives optional_text.
    if (username.empty() || token.empty() || username.size() > 64 || token.size() > 128) {
        return std::nullopt;
    }
    return services.sessions.check(username, token, services.clock.epoch_seconds());
}

// What read_request hands on once the session and the amount have passed. The body is kept because
// earn and spend still read the reason or item from it.
struct CoinRequest {
    std::int64_t player_id = 0;
    std::int64_t amount = 0;
    Json body;
};

// Parses the body and checks the session and the amount; a reply when refused.
std::variant<CoinRequest, HttpReply> read_request(ServerServices& services,
                                                  const HttpRequestData& request) {
    CoinRequest parsed;
    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // gets the same 400 as an array or a bare number.
    parsed.body = Json::parse(request.body, nullptr, false);
    if (!parsed.body.is_object()) {
        return refusal(400, "body must be a JSON object");
    }
    const auto player = session_of(services, optional_text(parsed.body, "username", 64),
                                   optional_text(parsed.body, "token", 128));
    if (!player) {
        return refusal(401, "invalid or expired session token");
    }
    parsed.player_id = *player;
    const auto amount = parsed.body.find("amount");
    // A number written with a fraction or an exponent, such as 10.0 or 1e3, is parsed as a float
    // and refused here.
    if (amount == parsed.body.end() ||
        !(amount->is_number_integer() || amount->is_number_unsigned())) {
        return refusal(400, "amount must be a whole number");
    }
    // The parser stores a number without a minus sign as unsigned, so it is compared as uint64
    // first: 9223372036854775808 read as int64 would turn negative. The conversion below relies on
    // this check.
    if (amount->is_number_unsigned()
            ? amount->get<std::uint64_t>() > COIN_AMOUNT_MAX
            : (amount->get<std::int64_t>() <= 0 || amount->get<std::int64_t>() > COIN_AMOUNT_MAX)) {
        return refusal(400, "amount must be from 1 to " + std::to_string(COIN_AMOUNT_MAX));
    }
    parsed.amount = amount->get<std::int64_t>();
    // Zero gets this far because the unsigned branch above tests only the upper bound.
    if (parsed.amount <= 0) {
        return refusal(400, "amount must be from 1 to " + std::to_string(COIN_AMOUNT_MAX));
    }
    return parsed;
}

HttpReply earn(ServerServices& services, const HttpRequestData& request) {
    auto read = read_request(services, request);
    if (auto* reply = std::get_if<HttpReply>(&read)) {
        return *reply;
    }
    const auto& coin = std::get<CoinRequest>(read);
    const std::string reason = optional_text(coin.body, "reason", REASON_MAX);
    const auto earning = parse_earning(reason);
    if (!earning) {
        return refusal(403, "unknown earning reason");
    }
    // Read once, so that the quest check and the payment agree on the day even around midnight.
    const double now = services.clock.epoch_seconds();
    switch (earning->kind) {
        case EarningKind::Kills:
            return outcome_reply(services.coins.credit_kills(coin.player_id, coin.amount, now));
        case EarningKind::Wave: {
            const auto bonus = wave_bonus(earning->wave);
            // The claim has to equal the wave's bonus exactly: if a wave pays 50, both 49 and 51
            // get a 403.
            if (bonus == 0 || bonus != coin.amount) {
                return refusal(403, "wave " + std::to_string(earning->wave) + " does not pay " +
                                        std::to_string(coin.amount) + " coins");
            }
            return wave_reply(
                services.coins.credit_wave(coin.player_id, earning->wave, coin.amount, now),
                earning->wave);
        }
        case EarningKind::Code:
            return outcome_reply(
                services.coins.credit_code(coin.player_id, earning->argument, coin.amount, now));
        case EarningKind::Quest: {
            const auto check = check_quest_reward(earning->argument, coin.amount, now);
            if (!check.refusal.empty()) {
                return refusal(403, check.refusal);
            }
            // An empty refusal means check_quest_reward has set the evidence, which is what makes
            // the dereference valid.
            return outcome_reply(services.coins.credit_quest(
                coin.player_id, earning->argument, check.day, coin.amount, *check.evidence, now));
        }
    }
    return refusal(403, "unknown earning reason");
}

HttpReply spend(ServerServices& services, const HttpRequestData& request) {
    auto read = read_request(services, request);
    if (auto* reply = std::get_if<HttpReply>(&read)) {
        return *reply;
    }
    const auto& coin = std::get<CoinRequest>(read);
    const auto purchase = parse_purchase(optional_text(coin.body, "item", REASON_MAX));
    if (!purchase) {
        return refusal(403, "item is not for sale");
    }
    // The claimed amount must equal the server's price, so a client working from an old price is
    // refused instead of being charged a sum it did not send.
    if (purchase->price != coin.amount) {
        return refusal(403, "amount does not match the price of " + purchase->weapon + " (" +
                                std::to_string(purchase->price) + ")");
    }
    const double now = services.clock.epoch_seconds();
    if (purchase->kind == PurchaseKind::Weapon) {
        return outcome_reply(
            services.coins.debit_weapon(coin.player_id, purchase->weapon, coin.amount, now));
    }
    return outcome_reply(
        services.coins.debit_ammo(coin.player_id, purchase->weapon, coin.amount, now));
}

}  // namespace

// The handlers hold services by reference, so it must outlive the router.
void add_coin_routes(HttpRouter& router, ServerServices& services) {
    router.add("POST", "/api/coins/earn",
               [&services](const HttpRequestData& request) { return earn(services, request); });
    router.add("POST", "/api/coins/spend",
               [&services](const HttpRequestData& request) { return spend(services, request); });
    router.add_prefix("GET", "/api/coins/", [&services](const HttpRequestData& request) {
        // Everything after the prefix is the username: "/api/coins/player1" gives "player1", and a
        // bare "/api/coins/" gives an empty name, which session_of turns down and the route
        // answers with 401.
        const std::string username = request.path.substr(std::string("/api/coins/").size());
        const auto token = request.query.find("token");
        const auto player =
            session_of(services, username, token == request.query.end() ? "" : token->second);
        if (!player) {
            return refusal(401, "invalid or expired session token");
        }
        const auto coins = services.coins.balance(*player);
        if (!coins) {
            return refusal(404, "Player not found");
        }
        return balance_reply(*coins);
    });
}

}  // namespace kelvaro::server
