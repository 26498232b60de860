/*
 * Decides whether a login or sign-up may go ahead now, from the times of earlier ones. Each begin_
 * call checks its tables and, if nothing refuses, reserves a place in them; the matching end_ call
 * gives the place back and records a hit if the attempt counts. A Table holds the hits and pending
 * attempts per key, and hits plus pending are what is measured against a limit. Three tables take
 * part in a login, but the account's one is skipped for an address in trusted_. One mutex covers
 * each check together with its reservation.
 */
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

// Account and address as one key (a name holds no line break).
std::string pair_key(const std::string& account, const std::string& address) {
    return account + '\n' + address;
}

std::string in_minutes(double seconds) {
    // Rounded up, so nobody is told to come back too early: 61 seconds gives "2 minutes", and
    // anything up to 60 gives "1 minute".
    const auto minutes = std::max<long long>(1, static_cast<long long>(std::ceil(seconds / 60)));
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Seconds under a minute, whole minutes from there.
std::string in_time(double seconds) {
    // The border is 59, not 60, because the seconds are rounded up below: 59.2 would otherwise
    // read "60 seconds" and now reads "1 minute".
    if (seconds > 59) {
        return in_minutes(seconds);
    }
    const auto whole = std::max<long long>(1, static_cast<long long>(std::ceil(seconds)));
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

// Hits the slow-down keeps beyond the free failures: enough for any delay to reach its cap.
constexpr std::size_t SLOWDOWN_HITS_KEPT = 64;

}  // namespace

// A limit of 0 would make check() read a hit from an empty deque, so the least is 1.
LoginThrottle::Table::Table(std::size_t limit, double window_seconds, std::size_t max_keys)
    : limit_(std::max<std::size_t>(1, limit)),
      window_seconds_(window_seconds),
      max_keys_(std::max<std::size_t>(1, max_keys)) {}

void LoginThrottle::Table::prune(Window& window, double now) const {
    // Hits are appended as time passes, so the oldest is in front and the loop can stop at the
    // first live one. A hit exactly one window old is gone: with a window of 600 at time 1000, a
    // hit at 400 is dropped and one at 401 stays.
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
        // With a limit of 5, a window of 600 and hits at 100, 200, 300, 400 and 500, a check at
        // 550 finds 100 as the oldest and gives 100 + 600 - 550 = 150 seconds.
        return {State::Locked, oldest + window_seconds_ - now};
    }
    // Every attempt under way could still become a hit, so 3 hits and 2 pending fill a limit of 5.
    // No wait can be given, since those attempts may also end without one.
    if (window.hits.size() + window.pending >= limit_) {
        return {State::Busy, 0};
    }
    return {};
}

const LoginThrottle::Window* LoginThrottle::Table::find(const std::string& key, double now) {
    const auto it = windows_.find(key);
    if (it == windows_.end()) {
        return nullptr;
    }
    // The window returned may be empty of hits. The pointer holds only until the table next
    // changes, so it must be used under the same lock.
    prune(it->second, now);
    return &it->second;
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
        // Keys with an attempt under way are passed over, because release() must still find them.
        // The others have at least one hit after the first pass, so back() is valid. If all keys
        // are pending, none is removed and the table grows past max_keys_.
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
    // A key already present needs no new place, so nothing is forgotten for it.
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
        // Only the newest limit_ hits matter to check(), which bounds the memory one key can take.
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
    // With other attempts pending the window has to stay, or their release() would find no key and
    // lose its hit.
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

// accounts_ is built from free_failures_, so that member must stay declared before it. Its limit
// only sets how many hits are kept, as the account table is read through find() and never through
// check().
LoginThrottle::LoginThrottle(const LoginLimits& limits, std::size_t max_keys)
    : free_failures_(std::max<std::size_t>(1, limits.failures_per_account)),
      slowdown_first_(static_cast<double>(limits.slowdown_first.count())),
      slowdown_max_(static_cast<double>(limits.slowdown_max.count())),
      trusted_seconds_(static_cast<double>(limits.trusted_for.count())),
      max_keys_(std::max<std::size_t>(1, max_keys)),
      pairs_(limits.failures_per_account_address,
             static_cast<double>(limits.failure_window.count()), max_keys),
      accounts_(free_failures_ + SLOWDOWN_HITS_KEPT,
                static_cast<double>(limits.slowdown_window.count()), max_keys),
      addresses_(limits.failures_per_address, static_cast<double>(limits.failure_window.count()),
                 max_keys),
      signups_(limits.signups_per_address, static_cast<double>(limits.signup_window.count()),
               max_keys) {}

std::optional<std::string> LoginThrottle::slowdown_refusal(const std::string& account, double now) {
    const Window* window = accounts_.find(account, now);
    // Pending attempts count here too: with 5 free failures, 4 hits and 1 pending already bring
    // the slow-down in.
    if (window == nullptr || window->hits.size() + window->pending < free_failures_) {
        return std::nullopt;
    }
    if (window->pending > 0) {
        return std::string(SERVER_BUSY_MSG);  // one slowed attempt at a time
    }
    // The k-th failure beyond the free ones waits first * 2^(k-1) after the latest.
    const double beyond = static_cast<double>(window->hits.size() - free_failures_);
    // No attempt is pending here, so there are at least free_failures_ hits and the subtraction
    // cannot wrap. With the default limits the fifth failure gives 15 seconds, the sixth 30, the
    // ninth 240, and the tenth 480, cut to 300. A refused attempt records nothing and so does not
    // lengthen the wait.
    const double wait = std::min(slowdown_max_, slowdown_first_ * std::pow(2.0, beyond));
    const double ready_at = window->hits.back() + wait;
    if (now >= ready_at) {
        return std::nullopt;
    }
    return "Too many failed logins for this account; try again in " + in_time(ready_at - now);
}

bool LoginThrottle::is_trusted(const std::string& pair, double now) {
    const auto it = trusted_.find(pair);
    return it != trusted_.end() && it->second > now - trusted_seconds_;
}

void LoginThrottle::trust(const std::string& pair, double now) {
    if (trusted_.size() >= max_keys_ && trusted_.count(pair) == 0) {
        // Expired entries are cleared out only when a new pair finds the map full; until then
        // is_trusted ignores them by their time.
        std::erase_if(trusted_,
                      [&](const auto& entry) { return entry.second <= now - trusted_seconds_; });
        if (trusted_.size() >= max_keys_) {
            // Still full: forget the address that logged in longest ago.
            trusted_.erase(
                std::min_element(trusted_.begin(), trusted_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; }));
        }
    }
    trusted_[pair] = now;
}

LoginThrottle::Admission LoginThrottle::begin_login(const std::string& username,
                                                    const std::string& address, double now) {
    const std::string account = account_key(username);
    const std::string pair = pair_key(account, address);
    MutexLock lock(mutex_);
    Admission admission;
    // Every check comes before the first reserve, so a refusal leaves nothing to hand back and
    // needs no end_login. Locked is answered before Busy because it can name a waiting time.
    const Check by_pair = pairs_.check(pair, now);
    if (by_pair.state == State::Locked) {
        admission.refusal =
            "Too many failed logins for this account from this address; try again in " +
            in_minutes(by_pair.retry_after_seconds);
        return admission;
    }
    const Check by_address = addresses_.check(address, now);
    if (by_address.state == State::Locked) {
        admission.refusal = "Too many failed logins from this address; try again in " +
                            in_minutes(by_address.retry_after_seconds);
        return admission;
    }
    if (by_pair.state == State::Busy || by_address.state == State::Busy) {
        admission.refusal = SERVER_BUSY_MSG;  // the attempts left are being checked right now
        return admission;
    }
    admission.trusted = is_trusted(pair, now);
    if (!admission.trusted) {
        if (auto refusal = slowdown_refusal(account, now)) {
            admission.refusal = std::move(refusal);
            return admission;
        }
        // Reserved only for an untrusted address, which is why end_login needs the same `trusted`
        // value: a place never given back would keep the slow-down answering busy.
        accounts_.reserve(account, now);
    }
    pairs_.reserve(pair, now);
    addresses_.reserve(address, now);
    return admission;
}

void LoginThrottle::end_login(const std::string& username, const std::string& address, bool trusted,
                              Outcome outcome, double now) {
    const std::string account = account_key(username);
    const std::string pair = pair_key(account, address);
    MutexLock lock(mutex_);
    // Only a wrong password becomes a hit; Right and Unchecked just give the places back.
    const bool wrong = outcome == Outcome::Wrong;
    pairs_.release(pair, wrong, now);
    addresses_.release(address, wrong, now);
    // The value from begin_login is used rather than asked again, since another login may have
    // made the pair trusted in the meantime.
    if (!trusted) {
        accounts_.release(account, wrong, now);
    }
    // Comes after the releases, so clear_hits can drop the pair's window once nothing is pending.
    // The address's failures stay, so one right login does not wipe out its wrong ones for other
    // accounts.
    if (outcome == Outcome::Right) {
        // The account's count from elsewhere stays: others' guesses go on being slowed.
        pairs_.clear_hits(pair);
        trust(pair, now);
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
    // Unlike a login, a sign-up counts when it got as far as hashing, not when it failed.
    signups_.release(address, hashed, now);
}

}  // namespace kelvaro::server
