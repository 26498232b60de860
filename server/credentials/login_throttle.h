#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/mutex.h"
#include "server/credentials/login_limits.h"

namespace kelvaro::server {

// Counts failed logins per account and caller address, per address and per account, and
// sign-ups per address, over sliding windows (LoginLimits); remembers which addresses logged
// in to which accounts. An attempt that is let through reserves its place until it ends, so
// requests checked at the same moment cannot overshoot a limit together. Time is handed in
// (seconds since the epoch from the server's clock). Thread-safe.
//
// Failures for an account never refuse its right password everywhere: an address is locked
// out of an account by its own failures there, and the account's failures from elsewhere
// slow down only the addresses that have not logged in to it lately.
class LoginThrottle {
  public:
    // Keys remembered per table; beyond this the idle ones are forgotten first.
    static constexpr std::size_t MAX_KEYS = 100'000;

    explicit LoginThrottle(const LoginLimits& limits, std::size_t max_keys = MAX_KEYS);

    struct Admission {
        // The reply text when the login may not be checked now; otherwise the attempt is
        // reserved until end_login.
        std::optional<std::string> refusal;
        // The address logged in to the account lately: the account's slow-down passed it by.
        bool trusted = false;
    };
    // Names match in any case, and an unknown name is counted like a known one.
    Admission begin_login(const std::string& username, const std::string& address, double now);
    enum class Outcome { Right, Wrong, Unchecked };
    // `trusted` as begin_login gave it.
    void end_login(const std::string& username, const std::string& address, bool trusted,
                   Outcome outcome, double now);

    // Whether logins from the address failed within the window (its checks then wait behind
    // those of addresses in good standing).
    bool address_has_failures(const std::string& address, double now);

    std::optional<std::string> begin_signup(const std::string& address, double now);
    // `hashed`: the sign-up got as far as hashing and counts; otherwise it is given back.
    void end_signup(const std::string& address, bool hashed, double now);

  private:
    // Recent hits of one key (at most `limit` kept) and the attempts under way.
    struct Window {
        std::deque<double> hits;
        std::size_t pending = 0;
    };
    enum class State { Open, Busy, Locked };
    struct Check {
        State state = State::Open;
        double retry_after_seconds = 0;
    };

    class Table {
      public:
        Table(std::size_t limit, double window_seconds, std::size_t max_keys);
        Check check(const std::string& key, double now);
        // The key's window with its old hits dropped; null when it has none.
        const Window* find(const std::string& key, double now);
        void reserve(const std::string& key, double now);
        // Ends one reservation; `hit` records it as a counted attempt.
        void release(const std::string& key, bool hit, double now);
        void clear_hits(const std::string& key);
        bool has_hits(const std::string& key, double now);

      private:
        void prune(Window& window, double now) const;
        void make_room(double now);

        std::size_t limit_;
        double window_seconds_;
        std::size_t max_keys_;
        std::unordered_map<std::string, Window> windows_;
    };

    // The account's slow-down for an address it does not trust; null when it may try now.
    std::optional<std::string> slowdown_refusal(const std::string& account, double now)
        REQUIRES(mutex_);
    bool is_trusted(const std::string& pair, double now) REQUIRES(mutex_);
    void trust(const std::string& pair, double now) REQUIRES(mutex_);

    std::size_t free_failures_;
    double slowdown_first_;
    double slowdown_max_;
    double trusted_seconds_;
    std::size_t max_keys_;
    Mutex mutex_;
    Table pairs_ GUARDED_BY(mutex_);     // account and address
    Table accounts_ GUARDED_BY(mutex_);  // failures from addresses it does not trust
    Table addresses_ GUARDED_BY(mutex_);
    Table signups_ GUARDED_BY(mutex_);
    // Account and address -> the time of its latest successful login.
    std::unordered_map<std::string, double> trusted_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro::server
