#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_store.h"
#include "ui/menu_state.h"

namespace kelvaro {

class Client;

inline constexpr const char* CODES_FILE = "settings/redeemed_codes.json";

// One code of the built-in table (used when the server cannot be asked).
struct RedeemCode {
    std::int64_t coins = 0;
    std::int64_t score = 0;
    std::int64_t summer_coins = 0;
    std::string message;
    bool one_time = true;
    bool expired = false;
};

const std::map<std::string, RedeemCode, std::less<>>& REDEMPTION_CODES();

// The installation's one-time codes already redeemed (code word → {by, time}), under the
// working folder. Missing or malformed: empty.
Json load_redeemed_codes(const std::filesystem::path& working_dir);
void save_redeemed_codes(const std::filesystem::path& working_dir, const Json& codes);

// "YYYY-MM-DDTHH:MM:SS.ffffff" in UTC, without the fraction when its microseconds are 0.
std::string redemption_time_text(double epoch_seconds);

// Redeems the typed code: while the backend session is usable the server's table decides
// (and pays the coins itself; no answer: "Could not reach the server; try again."), otherwise
// the built-in one. A one-time code is redeemed once per installation, and its entry is
// written before anything is paid. Waits for the server.
RedeemResult redeem_code(Client& client, std::string_view typed);

// The dialog's redemption without waiting: refusals this installation knows and the built-in
// table answer at once; the server is asked on a background task while the dialog says
// "Redeeming...", and its answer is applied (payout, the installation's record) and shown on
// the main thread, unless another player has signed in since. False while an earlier
// redemption waits for its answer.
bool start_redeem(Client& client, std::string_view typed);

}  // namespace kelvaro
