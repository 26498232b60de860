#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/mutex.h"
#include "server/credentials/login_limits.h"

namespace kelvaro::server {

// Counts failed logins per account and per caller address, and sign-ups per address, over
// sliding windows (LoginLimits). An attempt that is let through reserves its place until it
// ends, so requests checked at the same moment cannot overshoot a limit together. Time is
// handed in (seconds since the epoch from the server's clock). Thread-safe.
class LoginThrottle {
  public:
    // Keys remembered per table; beyond this the idle ones are forgotten first.
    static constexpr std::size_t MAX_KEYS = 100'000;

    explicit LoginThrottle(const LoginLimits& limits, std::size_t max_keys = MAX_KEYS);

    // The reply text when a login may not be checked now, else null: the attempt is then
    // reserved on the account and the address until end_login. Names match in any case, and
    // an unknown name is counted like a known one.
    std::optional<std::string> begin_login(const std::string& username, const std::string& address,
                                           double now);
    enum class Outcome { Right, Wrong, Unchecked };
    void end_login(const std::string& username, const std::string& address, Outcome outcome,
                   double now);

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

    Mutex mutex_;
    Table accounts_ GUARDED_BY(mutex_);
    Table addresses_ GUARDED_BY(mutex_);
    Table signups_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro::server
