/*
 * Keeps coins usable without waiting for the network: earnings and purchases change the local
 * balance first, background tasks then report them, and the balance in a 200 reply replaces the
 * local figure. Kill coins gather in a batch that flush_kill_coin_batch sends as one earning. When
 * can_sync says no, changes simply stay local. A balance refresh is applied only if no earn or
 * spend overlapped it, which the two change counters detect. The tasks capture the ledger itself,
 * so it must outlive them.
 */
#include "backend/coin_ledger.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// A balance value that converts to an integer: a whole number (an integer, or a float
// without a fraction) or the text of one ("42", " -7 "). Anything else is no balance.
std::optional<std::int64_t> whole_number(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The 9e18 bound stays under the largest 64-bit integer (about 9.22e18), so the cast
        // cannot overflow. 42.0 gives 42; 42.5 gives nothing.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9e18) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string trimmed = trim(value.get_ref<const std::string&>());
    std::string_view text = trimmed;
    // std::from_chars accepts a leading minus but no plus, so "+7" is cut to "7" first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Parsing must consume the whole text: "42abc" stops after "42" and is rejected, and a number
    // too large for 64 bits is reported through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// A 200 reply whose body is not JSON fails like a broken transfer.
const Json& json_of_success(const BackendHttpResult& result) {
    if (!result.json) {
        throw std::runtime_error("HTTP 200 reply is not JSON");
    }
    return *result.json;
}

}  // namespace

std::int64_t CoinLedger::pending_kill_coins() const {
    MutexLock lock(_coins_sync_lock);
    return _pending_kill_coins;
}

void CoinLedger::set_coins(std::int64_t value) {
    MutexLock lock(_coins_sync_lock);
    coins_ = value;
}

// Checks that the hooks are set before using them, because calling an empty std::function throws.
bool CoinLedger::can_sync() const {
    return sync_.backend_usable && sync_.backend_usable() && sync_.auth && sync_.auth() &&
           sync_.run_background;
}

bool CoinLedger::_apply_balance_from_response(const Json& data) {
    if (!data.is_object()) {
        return false;
    }
    const Json* value = nullptr;
    // The key's presence decides, not its value: {"coins": "x", "balance": 5} returns false and
    // does not fall back to 5.
    if (data.contains("coins")) {
        value = &data["coins"];
    } else if (data.contains("balance")) {
        value = &data["balance"];
    }
    if (value == nullptr) {
        return false;
    }
    const auto balance = whole_number(*value);
    if (!balance) {
        return false;
    }
    MutexLock lock(_coins_sync_lock);
    coins_ = *balance;
    return true;
}

// With a balance of 100, a batched earning of 10 gives 110 coins and 10 pending, and nothing is
// sent until a flush. Unbatched, the same 10 is reported at once. A batched or non-positive amount
// settles immediately as kept_locally.
void CoinLedger::earn_coins(std::int64_t amount, const std::string& reason, bool batch,
                            EarnSettled settled) {
    if (amount <= 0) {
        if (settled) {
            settled(EarnOutcome::kept_locally, "");
        }
        return;
    }
    {
        MutexLock lock(_coins_sync_lock);
        coins_ += amount;
        if (batch) {
            _pending_kill_coins += amount;
        }
    }
    // Runs after the lock is released, since a task run synchronously takes the same mutex when it
    // applies the reply.
    if (!batch) {
        _send_earn(amount, reason, std::move(settled));
    } else if (settled) {
        settled(EarnOutcome::kept_locally, "");
    }
}

// Subtracts the amount instead of restoring an earlier balance, so changes made in the meantime
// survive.
void CoinLedger::take_back(std::int64_t amount) {
    MutexLock lock(_coins_sync_lock);
    coins_ -= amount;
}

void CoinLedger::flush_kill_coin_batch(bool force) {
    const std::uint64_t now = sync_.now_ms ? sync_.now_ms() : 0;
    std::int64_t amount = 0;
    {
        MutexLock lock(_coins_sync_lock);
        // With the last flush at 1000 ms, a call at 2400 returns and one at 2500 goes on. The
        // timer restarts even if the batch turns out empty.
        if (!force && now - _last_kill_coin_flush < COIN_BATCH_FLUSH_MS) {
            return;
        }
        // Read and cleared under one lock, so two flushes cannot send the same coins.
        amount = _pending_kill_coins;
        _pending_kill_coins = 0;
        _last_kill_coin_flush = now;
    }
    // These coins are already in the balance from earn_coins; this only reports them.
    if (amount > 0) {
        _send_earn(amount, "kills");
    }
}

CoinLedger::ChangeInFlight::ChangeInFlight(CoinLedger& ledger) : ledger_(&ledger) {
    ledger.changes_started_ += 1;
    ledger.changes_in_flight_ += 1;
}

// Clearing the pointer makes a second call harmless, so the destructor does not count down again
// after an explicit finish.
void CoinLedger::ChangeInFlight::finish() {
    if (ledger_ != nullptr) {
        ledger_->changes_in_flight_ -= 1;
        ledger_ = nullptr;
    }
}

void CoinLedger::_send_earn(std::int64_t amount, const std::string& reason, EarnSettled settled) {
    if (!can_sync()) {
        if (settled) {
            settled(EarnOutcome::kept_locally, "");
        }
        return;  // the local credit stays until the next balance refresh replaces it
    }
    // Named copies, not a structured binding: clang before 16 cannot capture those.
    const auto credentials = *sync_.auth();
    // The change is counted here on the calling thread, before the task starts, so a refresh
    // requested right afterwards already sees it. It sits in a shared_ptr because std::function
    // needs a copyable callable and ChangeInFlight cannot be copied.
    sync_.run_background([this, amount, reason, username = credentials.first,
                          token = credentials.second, settled = std::move(settled),
                          change = std::make_shared<ChangeInFlight>(*this)]() mutable {
        const auto done = std::move(change);  // the change ends when this task returns
        // Stays in force when something throws, be it the request or a 200 reply whose body is not
        // JSON.
        EarnOutcome outcome = EarnOutcome::unreachable;
        std::string message;
        try {
            const Json body{
                {"username", username}, {"token", token}, {"amount", amount}, {"reason", reason}};
            const BackendHttpResult result = sync_.post("/api/coins/earn", body);
            if (result.status == 200) {
                _apply_balance_from_response(json_of_success(result));
                outcome = EarnOutcome::paid;
            } else if (result.status == 202) {
                // Held by the server until the kill reports that cover it arrive; their reply
                // brings the balance with it, so the local credit stands until then.
                log_info("[COINS] earn held (" + reason + ", +" + std::to_string(amount) + ")");
                outcome = EarnOutcome::held;
            } else {
                log_info("[COINS] earn rejected (" + reason + ", +" + std::to_string(amount) +
                         "): HTTP " + std::to_string(result.status));
                outcome = result.status == 0 ? EarnOutcome::unreachable : EarnOutcome::refused;
                if (result.json && result.json->is_object()) {
                    message = result.json->value("error", result.json->value("msg", std::string()));
                }
            }
        } catch (const std::exception& error) {
            log_exception("Failed to sync coin earn (" + reason + ")", error);
        }
        if (settled) {
            // For example, 100 coins plus an earning of 10 shows 110 and returns to 100 on
            // refusal. Without a callback the 110 stays until a balance from the backend replaces
            // it.
            if (outcome == EarnOutcome::refused || outcome == EarnOutcome::unreachable) {
                take_back(amount);  // told to the caller, not left to the next refresh
            }
            settled(outcome, message);
        }
    });
}

bool CoinLedger::spend_coins(std::int64_t amount, const std::string& item,
                             const CoinFailCallback& on_fail) {
    if (amount <= 0) {
        return true;
    }
    bool enough = true;
    {
        // Test and deduction share one lock, so two purchases of 30 from 50 coins cannot both
        // pass: the first leaves 20 and the second fails.
        MutexLock lock(_coins_sync_lock);
        if (coins_ < amount) {
            enough = false;
        } else {
            coins_ -= amount;
        }
    }
    if (!enough) {
        if (on_fail) {
            on_fail("Not enough coins");  // outside the lock: the callback may read the ledger
        }
        return false;
    }
    if (!can_sync()) {
        return true;  // the purchase stands locally
    }
    const auto credentials = *sync_.auth();
    sync_.run_background([this, amount, item, on_fail, username = credentials.first,
                          token = credentials.second,
                          change = std::make_shared<ChangeInFlight>(*this)]() mutable {
        const auto done = std::move(change);  // the change ends when this task returns
        try {
            const Json body{
                {"username", username}, {"token", token}, {"amount", amount}, {"item", item}};
            const BackendHttpResult result = sync_.post("/api/coins/spend", body);
            if (result.status == 200) {
                _apply_balance_from_response(json_of_success(result));
                return;
            }
            {
                // Refunded before the re-sync, which may itself fail or be skipped.
                MutexLock lock(_coins_sync_lock);
                coins_ += amount;
            }
            log_info("[COINS] spend rejected (" + item + ", -" + std::to_string(amount) +
                     "): HTTP " + std::to_string(result.status));
            if (on_fail) {
                on_fail("Purchase failed - balance re-synced");
            }
            // Were this change still counted in flight, sync_coins_balance would see an overlap
            // and discard the fetched balance.
            done->finish();  // the re-sync comes after this change
            sync_coins_balance();
        } catch (const std::exception& error) {
            // No refund: the next refresh settles the balance.
            log_exception("Failed to sync coin spend (" + item + ")", error);
        }
    });
    return true;
}

// The callback is not called when syncing is impossible.
void CoinLedger::sync_coins_balance(const CoinBalanceCallback& callback) {
    if (!can_sync()) {
        return;
    }
    const auto credentials = *sync_.auth();
    // Together these catch both kinds of overlap: the flag a change already under way, the counter
    // one that begins during the request. If the counter goes from 7 to 8 before the reply, the
    // fetched balance is not applied.
    const std::uint64_t changes_before = changes_started_.load();
    const bool overlapped_change = changes_in_flight_.load() > 0;
    sync_.run_background([this, callback, username = credentials.first, token = credentials.second,
                          changes_before, overlapped_change] {
        bool ok = false;
        Json data = nullptr;
        try {
            const BackendHttpResult result =
                sync_.get("/api/coins/" + percent_encode(username), QueryParams{{"token", token}});
            if (result.status == 200) {
                data = json_of_success(result);
                if (!overlapped_change && changes_started_.load() == changes_before) {
                    _apply_balance_from_response(data);
                }
                // Set even when the balance was not applied, so the callback still receives the
                // fetched data.
                ok = true;
            }
        } catch (const std::exception& error) {
            log_exception("Failed to fetch coin balance", error);
        }
        if (callback) {
            callback(ok, data);
        }
    });
}

}  // namespace kelvaro
