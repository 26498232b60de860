/*
 * Turns a typed code into coins, score and summer coins, at most once per installation for a
 * one-time code. Both ways in, the waiting redeem_code and the background start_redeem, first
 * check the record file, then get an answer from the server or the built-in table, and end in
 * settle, which writes the record before it pays. The server's reply and the table are both
 * brought into a Payout or a refusal, so the steps after that are shared. In the background way
 * only the request leaves the main thread; the client's state is changed when the answer is taken.
 */
#include "economy/redeem_codes.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <variant>

#include "backend/ws_request.h"
#include "core/background_answer.h"
#include "core/client.h"
#include "online/login_service.h"
#include "online/progress_sync.h"
#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// With no working folder the path is relative to the process's current directory.
std::filesystem::path codes_file(const std::filesystem::path& working_dir) {
    return working_dir.empty() ? std::filesystem::path(CODES_FILE) : working_dir / CODES_FILE;
}

// The error code is dropped, so a folder that cannot be made does not throw here; the load or save
// that follows has to cope with it.
void create_settings_folder(const std::filesystem::path& working_dir) {
    std::error_code ec;
    std::filesystem::create_directories(codes_file(working_dir).parent_path(), ec);
}

// What a redemption pays, wherever the code was found.
struct Payout {
    std::int64_t coins = 0;
    std::int64_t score = 0;
    std::int64_t summer_coins = 0;
    std::string message;
    // One-time unless told otherwise, so a source that leaves the flag out still gets its code
    // recorded.
    bool one_time = true;
};

// Adds the entry to the caller's loaded record and writes the whole record back. The caller must
// pass everything it loaded, since entries left out would be lost from the file. If the save
// throws, the entry stays in the caller's copy only.
void remember_redemption(Client& client, Json& redeemed, const std::string& code) {
    const std::string nickname = client.backend.nickname.get();
    redeemed[code] = {{"by", nickname.empty() ? std::string("anonymous") : nickname},
                      {"time", redemption_time_text(client.clock.epoch_seconds())}};
    save_redeemed_codes(client.online.working_dir, redeemed);
}

RedeemResult pay(Client& client, const Payout& payout, bool coins_paid_by_server,
                 const std::string& code) {
    // Coins the server paid are already in the balance that read_server_answer applied, so earning
    // them here would count them twice. Score and summer coins are added here in both cases.
    if (payout.coins != 0 && !coins_paid_by_server) {
        client.online.coins.earn_coins(payout.coins, "code:" + code);
    }
    {
        // The score and summer coins are what a match's threads also write under this lock.
        MutexLock lock(client.game.world.mutex);
        client.game.wave.score += payout.score;
        client.game.wave.summer_coins += payout.summer_coins;
    }
    client.shell.online->save_progress();
    // Without a message of its own, a payout of 50 coins reads "Code redeemed! +50 coins".
    return {true, payout.message.empty()
                      ? "Code redeemed! +" + std::to_string(payout.coins) + " coins"
                      : payout.message};
}

// Fields of the server's reply; a value of the wrong type counts as missing.
std::string text_of(const Json& reply, const char* key) {
    const auto it = reply.find(key);
    return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON integer counts: 50 gives 50, while 50.0, "50" or a missing field gives 0.
std::int64_t whole_number_of(const Json& reply, const char* key) {
    const auto it = reply.find(key);
    return it != reply.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

constexpr const char* UNREACHABLE = "Could not reach the server; try again.";

// The server's answer as a payout (its coins already on the account, its balance applied)
// or a refusal; nothing when no answer came. Main thread.
std::optional<std::variant<Payout, RedeemResult>> read_server_answer(
    Client& client, const std::optional<Json>& reply) {
    // No answer is kept apart from a refusal: callers report the server as unreachable and neither
    // record nor pay anything.
    if (!reply || !reply->is_object()) {
        return std::nullopt;
    }
    // A reply without a text status lands here too, as text_of gives an empty string for it.
    if (text_of(*reply, "status") != "ok") {
        const std::string msg = text_of(*reply, "msg");
        return RedeemResult{false, msg.empty() ? "Invalid code." : msg};
    }
    Payout payout;
    payout.coins = whole_number_of(*reply, "coins");
    payout.score = whole_number_of(*reply, "score");
    payout.summer_coins = whole_number_of(*reply, "summer_coins");
    payout.message = text_of(*reply, "msg");
    const auto one_time = reply->find("one_time");
    // Only an explicit false makes the code repeatable; a missing or mistyped flag counts as
    // one-time.
    payout.one_time = one_time == reply->end() || !one_time->is_boolean() || one_time->get<bool>();
    if (const auto balance = reply->find("balance");
        balance != reply->end() && balance->is_number_integer()) {
        // The balance replaces the local count instead of adding to it. A reply without one leaves
        // the count as it was.
        client.online.coins.set_coins(balance->get<std::int64_t>());
    }
    return payout;
}

// A refusal this installation gives before anybody is asked: a one-time code it redeemed.
std::optional<RedeemResult> installation_refusal(const Json& redeemed, const std::string& code) {
    // An expired code that is not in the record passes here, so the server or the table decides
    // about it.
    if (!redeemed.contains(code)) {
        return std::nullopt;
    }
    const auto& table = REDEMPTION_CODES();
    const auto found = table.find(code);
    // Picks the wording only, since the code is refused either way. With both in the record,
    // "Kickoff" is reported as expired and "Sunray" as already redeemed.
    if (found != table.end() && found->second.expired) {
        return RedeemResult{false, "This code has expired."};
    }
    return RedeemResult{false, "This code has already been redeemed."};
}

// Records a one-time code, then pays. A refusal leaves both the record and the balances alone.
RedeemResult settle(Client& client, const std::string& code, Json& redeemed,
                    const std::variant<Payout, RedeemResult>& answer, bool from_server) {
    if (const auto* refusal = std::get_if<RedeemResult>(&answer)) {
        return *refusal;
    }
    const Payout& payout = std::get<Payout>(answer);
    if (payout.one_time) {
        try {
            remember_redemption(client, redeemed, code);
        } catch (const std::exception& error) {
            log_exception("Failed to save redeemed codes", error);
            // From the table nothing has been paid yet, so stopping here lets the player try again
            // without being paid twice. A server redemption has already happened, so its payout
            // goes on even though the record could not be saved.
            if (!from_server) {
                return {false, "Could not record the code; try again."};
            }
        }
    }
    return pay(client, payout, from_server, code);
}

// The match is exact, capitals included: "Sunray" pays 50 summer coins, while "sunray" is an
// invalid code.
std::variant<Payout, RedeemResult> look_up_locally(const std::string& code) {
    const auto& table = REDEMPTION_CODES();
    const auto found = table.find(code);
    if (found == table.end()) {
        return RedeemResult{false, "Invalid code."};
    }
    const RedeemCode& entry = found->second;
    if (entry.expired) {
        return RedeemResult{false, "This code has expired."};
    }
    return Payout{entry.coins, entry.score, entry.summer_coins, entry.message, entry.one_time};
}

}  // namespace

const std::map<std::string, RedeemCode, std::less<>>& REDEMPTION_CODES() {
    // The values run coins, score, summer coins, message, one-time, expired. An expired code stays
    // listed so that it is answered as expired, not as invalid.
    static const std::map<std::string, RedeemCode, std::less<>> codes{
        {"Kickoff", {100, 0, 0, "Welcome! +100 coins for the Release!", true, true}},
        {"Patchv2", {50, 0, 0, "Thanks for playing the new update! +50 coins!", true, true}},
        {"Sunray", {0, 0, 50, "+50 Summer Coins! Enjoy the event!", true, false}},
        {"Mendy", {35, 0, 0, "Sorry for the bugs! +35 coins as an apology.", true, false}},
    };
    return codes;
}

Json load_redeemed_codes(const std::filesystem::path& working_dir) {
    create_settings_folder(working_dir);
    Json codes = load_json(codes_file(working_dir), Json::object());
    // Callers look codes up by key and add entries, so a file holding a list or a bare value is
    // replaced by an empty object.
    return codes.is_object() ? codes : Json::object();
}

void save_redeemed_codes(const std::filesystem::path& working_dir, const Json& codes) {
    create_settings_folder(working_dir);
    save_json(codes_file(working_dir), codes, 4);
}

// Splits the time into whole seconds and microseconds. Rounding down, not towards zero, keeps the
// fraction from going negative: -0.25 becomes second -1 plus 750000 microseconds.
std::string redemption_time_text(double epoch_seconds) {
    auto whole = static_cast<std::time_t>(std::floor(epoch_seconds));
    auto micros =
        static_cast<long>(std::llround((epoch_seconds - std::floor(epoch_seconds)) * 1e6));
    // Rounding can reach a full second: 59.9999997 gives 1000000 microseconds, which carries over
    // to second 60 and prints as 00:01:00 without a fraction.
    if (micros >= 1'000'000) {
        ++whole;
        micros -= 1'000'000;
    }
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::string out = text;
    if (micros != 0) {
        char fraction[32];
        std::snprintf(fraction, sizeof fraction, ".%06ld", micros);
        out += fraction;
    }
    return out;
}

namespace {

// The server's answer to a redemption asked in the background, for the main thread.
struct RedeemAnswered {
    std::string code;
    std::string account;        // who asked: an answer for a signed-out player is not applied
    std::optional<Json> reply;  // none: no answer in time
};

// Runs on a background task for start_redeem, so it works from values handed to it and does not
// touch the Client. An exception is logged and becomes "no answer".
std::optional<Json> ask_server_to_redeem(const BackendAddresses& backend, const Json& payload) {
    try {
        return ws_request(backend, "redeem_code", payload, 5.0);
    } catch (const std::exception& error) {
        log_exception("Failed to redeem code on the backend", error);
        return std::nullopt;
    }
}

RedeemResult finish_redeem(Client& client, const RedeemAnswered& answered) {
    // Loaded again because the record may have changed while the server was being asked.
    Json redeemed = load_redeemed_codes(client.online.working_dir);
    if (const auto refusal = installation_refusal(redeemed, answered.code)) {
        return *refusal;  // redeemed meanwhile through the other way in
    }
    const auto answer = read_server_answer(client, answered.reply);
    if (!answer) {
        return {false, UNREACHABLE};
    }
    return settle(client, answered.code, redeemed, *answer, true);
}

void show_redeem_result(RedeemDialog& dialog, const RedeemResult& result) {
    dialog.message = result.message;
    dialog.message_color = result.ok ? REDEEM_SUCCESS_COLOR : REDEEM_FAILURE_COLOR;
    // The typed code is kept after a failure so that it can be corrected or sent again.
    if (result.ok) {
        dialog.input.clear();
    }
}

}  // namespace

RedeemResult redeem_code(Client& client, std::string_view typed) {
    const std::string code = trim(typed);
    Json redeemed = load_redeemed_codes(client.online.working_dir);
    if (const auto refusal = installation_refusal(redeemed, code)) {
        return *refusal;
    }
    // Once the server is in use the table is not a fallback: a missing answer ends in a failure,
    // not in a local payout.
    if (online_session_usable(client)) {
        const auto reply = ask_server_to_redeem(client.online.addresses,
                                                player_auth_payload(client, Json{{"code", code}}));
        const auto answer = read_server_answer(client, reply);
        if (!answer) {
            return {false, UNREACHABLE};  // the server decides while it is in use
        }
        return settle(client, code, redeemed, *answer, true);
    }
    return settle(client, code, redeemed, look_up_locally(code), false);
}

// True means the request was dealt with, even if the outcome shown is a refusal; false means only
// that an earlier one is still waiting.
bool start_redeem(Client& client, std::string_view typed) {
    RedeemDialog& dialog = client.menu.redeem;
    if (dialog.redeeming) {
        return false;  // one at a time: its answer comes first
    }
    // A string of its own: the typed view may point into dialog.input, which a success clears.
    const std::string code = trim(typed);
    const Json redeemed = load_redeemed_codes(client.online.working_dir);
    if (const auto refusal = installation_refusal(redeemed, code)) {
        show_redeem_result(dialog, *refusal);
        return true;
    }
    if (!online_session_usable(client)) {
        show_redeem_result(dialog, redeem_code(client, code));  // the built-in table
        return true;
    }
    // Set before the task starts, so a second press is turned away from here on. Both the answer's
    // handler and the catch below must reset it, or the dialog would accept no further code.
    dialog.redeeming = true;
    dialog.message = "Redeeming...";
    dialog.message_color = REDEEM_PENDING_COLOR;
    try {
        ask_then_take<RedeemAnswered>(
            client.online.tasks, client.inbox,
            [addresses = client.online.addresses,
             payload = player_auth_payload(client, Json{{"code", code}}),
             answered = RedeemAnswered{code, client.backend.nickname.get(), std::nullopt}]() {
                // The lambda's captures are const, so the reply goes into a copy.
                RedeemAnswered answer = answered;
                answer.reply = ask_server_to_redeem(addresses, payload);
                return answer;
            },
            [&client](RedeemAnswered answered) {
                RedeemDialog& shown = client.menu.redeem;
                // Reset before the account check, so that an answer that is not applied still
                // frees the dialog.
                shown.redeeming = false;
                if (answered.account != client.backend.nickname.get()) {
                    log_warning(
                        "A code redeemed for a player who has signed out since was not applied "
                        "here");
                    return;
                }
                show_redeem_result(shown, finish_redeem(client, answered));
            });
    } catch (const std::exception& error) {
        log_exception("Failed to start the redemption", error);
        dialog.redeeming = false;
        show_redeem_result(dialog, RedeemResult{false, UNREACHABLE});
    }
    return true;
}

}  // namespace kelvaro
