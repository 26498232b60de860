#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "backend/backend_http.h"
#include "backend/earn_outcome.h"
#include "platform/mutex.h"

namespace kelvaro {

inline constexpr std::uint64_t COIN_BATCH_FLUSH_MS = 1500;
inline constexpr int COIN_AUTO_SYNC_INTERVAL = 20;

// What the ledger needs from the rest of the client. Set once before any thread uses it.
struct CoinSync {
    // The backend is enabled and was reachable at the last check.
    std::function<bool()> backend_usable;
    // (username, token) of the logged-in player; nothing when either is missing.
    std::function<std::optional<std::pair<std::string, std::string>>()> auth;
    // Starts a task off the calling thread.
    std::function<void(std::function<void()>)> run_background;
    std::function<BackendHttpResult(const std::string& path, const Json& body)> post;
    std::function<BackendHttpResult(const std::string& path, const QueryParams& query)> get;
    std::function<std::uint64_t()> now_ms;
};

using CoinFailCallback = std::function<void(const std::string& message)>;
using CoinBalanceCallback = std::function<void(bool ok, const Json& data)>;

// The coin balance: changed locally at once, confirmed by the backend's coin API, whose
// balance always wins. `_coins_sync_lock` guards every read-modify-write of the balance and
// the kill batch and is held only for the arithmetic: never across a request or a callback.
class CoinLedger {
  public:
    void configure(CoinSync sync) { sync_ = std::move(sync); }

    // Plain reads for drawing and saving take no lock.
    std::int64_t coins() const { return coins_.load(); }
    std::int64_t pending_kill_coins() const;
    // Replaces the balance (the saved progress at start-up, a login record, sign-out).
    void set_coins(std::int64_t value);

    // With `settled`, the caller hears how the backend took it (a claim that must be told).
    void earn_coins(std::int64_t amount, const std::string& reason, bool batch = false,
                    EarnSettled settled = nullptr);
    void flush_kill_coin_batch(bool force = false);
    // True when the purchase may go ahead locally.
    bool spend_coins(std::int64_t amount, const std::string& item,
                     const CoinFailCallback& on_fail = nullptr);
    void sync_coins_balance(const CoinBalanceCallback& callback = nullptr);
    // Takes `coins`, else `balance`, when it converts to an integer (a whole number or the
    // text of one); false when nothing applied.
    bool _apply_balance_from_response(const Json& data);

  private:
    // An earn or spend on its way to the backend. A balance refresh that overlapped one may
    // carry the balance from before it, so such a refresh is not applied: the change's own
    // reply brings the newer balance.
    class ChangeInFlight {
      public:
        explicit ChangeInFlight(CoinLedger& ledger);
        ~ChangeInFlight() { finish(); }
        ChangeInFlight(const ChangeInFlight&) = delete;
        ChangeInFlight& operator=(const ChangeInFlight&) = delete;
        void finish();

      private:
        CoinLedger* ledger_;
    };

    void _send_earn(std::int64_t amount, const std::string& reason, EarnSettled settled = nullptr);
    void take_back(std::int64_t amount);
    bool can_sync() const;

    CoinSync sync_;
    mutable Mutex _coins_sync_lock;
    // Changed only under _coins_sync_lock; an atomic so that coins() can read it without.
    std::atomic<std::int64_t> coins_{0};
    std::atomic<std::uint64_t> changes_started_{0};
    std::atomic<int> changes_in_flight_{0};
    std::int64_t _pending_kill_coins GUARDED_BY(_coins_sync_lock) = 0;
    std::uint64_t _last_kill_coin_flush GUARDED_BY(_coins_sync_lock) = 0;
};

}  // namespace kelvaro
