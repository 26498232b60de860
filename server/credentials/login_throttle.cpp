#include "server/credentials/login_throttle.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace kelvaro::server {

namespace {

// One key per account: usernames compare ignoring ASCII case, as the accounts table does.
std::string account_key(const std::string& username) {
    return ascii_lowercase(username);
}

std::string in_minutes(double seconds) {
    const auto minutes = std::max<long long>(1, static_cast<long long>(std::ceil(seconds / 60)));
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

LoginThrottle::Table::Table(std::size_t limit, double window_seconds, std::size_t max_keys)
    : limit_(std::max<std::size_t>(1, limit)),
      window_seconds_(window_seconds),
      max_keys_(std::max<std::size_t>(1, max_keys)) {}

void LoginThrottle::Table::prune(Window& window, double now) const {
    while (!window.hits.empty() && window.hits.front() <= now - window_seconds_) {
        window.hits.pop_front();
    }
}

LoginThrottle::Check LoginThrottle::Table::check(const std::string& key, double now) {
    const auto it = windows_.find(key);
    if (it == windows_.end()) {
        return {};
    }
    Window& window = it->second;
    prune(window, now);
    if (window.hits.size() >= limit_) {
        // Open again when the oldest of the last `limit_` hits leaves the window.
        const double oldest = window.hits[window.hits.size() - limit_];
        return {State::Locked, oldest + window_seconds_ - now};
    }
    if (window.hits.size() + window.pending >= limit_) {
        return {State::Busy, 0};
    }
    return {};
}

void LoginThrottle::Table::make_room(double now) {
    for (auto it = windows_.begin(); it != windows_.end();) {
        prune(it->second, now);
        it =
            it->second.pending == 0 && it->second.hits.empty() ? windows_.erase(it) : std::next(it);
    }
    if (windows_.size() < max_keys_) {
        return;
    }
    // Still full of live keys: forget the one whose latest hit is oldest.
    auto victim = windows_.end();
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->second.pending == 0 &&
            (victim == windows_.end() || it->second.hits.back() < victim->second.hits.back())) {
            victim = it;
        }
    }
    if (victim != windows_.end()) {
        windows_.erase(victim);
    }
}

void LoginThrottle::Table::reserve(const std::string& key, double now) {
    if (windows_.size() >= max_keys_ && windows_.count(key) == 0) {
        make_room(now);
    }
    ++windows_[key].pending;
}

void LoginThrottle::Table::release(const std::string& key, bool hit, double now) {
    const auto it = windows_.find(key);
    if (it == windows_.end()) {
        return;
    }
    Window& window = it->second;
    if (window.pending > 0) {
        --window.pending;
    }
    if (hit) {
        window.hits.push_back(now);
        while (window.hits.size() > limit_) {
            window.hits.pop_front();
        }
    }
    prune(window, now);
    if (window.pending == 0 && window.hits.empty()) {
        windows_.erase(it);
    }
}

void LoginThrottle::Table::clear_hits(const std::string& key) {
    const auto it = windows_.find(key);
    if (it == windows_.end()) {
        return;
    }
    it->second.hits.clear();
    if (it->second.pending == 0) {
        windows_.erase(it);
    }
}

bool LoginThrottle::Table::has_hits(const std::string& key, double now) {
    const auto it = windows_.find(key);
    if (it == windows_.end()) {
        return false;
    }
    prune(it->second, now);
    return !it->second.hits.empty();
}

LoginThrottle::LoginThrottle(const LoginLimits& limits, std::size_t max_keys)
    : accounts_(limits.failures_per_account, static_cast<double>(limits.failure_window.count()),
                max_keys),
      addresses_(limits.failures_per_address, static_cast<double>(limits.failure_window.count()),
                 max_keys),
      signups_(limits.signups_per_address, static_cast<double>(limits.signup_window.count()),
               max_keys) {}

std::optional<std::string> LoginThrottle::begin_login(const std::string& username,
                                                      const std::string& address, double now) {
    const std::string account = account_key(username);
    MutexLock lock(mutex_);
    const Check by_account = accounts_.check(account, now);
    if (by_account.state == State::Locked) {
        return "Too many failed logins for this account; try again in " +
               in_minutes(by_account.retry_after_seconds);
    }
    const Check by_address = addresses_.check(address, now);
    if (by_address.state == State::Locked) {
        return "Too many failed logins from this address; try again in " +
               in_minutes(by_address.retry_after_seconds);
    }
    if (by_account.state == State::Busy || by_address.state == State::Busy) {
        return std::string(SERVER_BUSY_MSG);  // the attempts left are being checked right now
    }
    accounts_.reserve(account, now);
    addresses_.reserve(address, now);
    return std::nullopt;
}

void LoginThrottle::end_login(const std::string& username, const std::string& address,
                              Outcome outcome, double now) {
    const std::string account = account_key(username);
    MutexLock lock(mutex_);
    const bool wrong = outcome == Outcome::Wrong;
    accounts_.release(account, wrong, now);
    addresses_.release(address, wrong, now);
    if (outcome == Outcome::Right) {
        accounts_.clear_hits(account);
    }
}

bool LoginThrottle::address_has_failures(const std::string& address, double now) {
    MutexLock lock(mutex_);
    return addresses_.has_hits(address, now);
}

std::optional<std::string> LoginThrottle::begin_signup(const std::string& address, double now) {
    MutexLock lock(mutex_);
    const Check check = signups_.check(address, now);
    if (check.state == State::Locked) {
        return "Too many new accounts from this address; try again in " +
               in_minutes(check.retry_after_seconds);
    }
    if (check.state == State::Busy) {
        return std::string(SERVER_BUSY_MSG);
    }
    signups_.reserve(address, now);
    return std::nullopt;
}

void LoginThrottle::end_signup(const std::string& address, bool hashed, double now) {
    MutexLock lock(mutex_);
    signups_.release(address, hashed, now);
}

}  // namespace kelvaro::server
