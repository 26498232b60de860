#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/mutex.h"

namespace kelvaro::server {

// argon2id cost. The interactive limits (~64 MiB, ~0.1 s per hash) are for production; tests
// and benchmarks use the minimum ones.
struct PasswordLimits {
    std::uint64_t ops = 0;
    std::size_t memory_bytes = 0;
    static PasswordLimits interactive();
    static PasswordLimits moderate();
    static PasswordLimits minimum();
};

// Hashes and checks passwords with argon2id, at most `max_parallel` at a time so a burst of
// logins cannot take all memory; the others wait their turn.
class PasswordHasher {
  public:
    PasswordHasher(PasswordLimits limits, int max_parallel);

    std::string hash(const std::string& password);
    bool verify(const std::string& stored_hash, const std::string& password);
    // Spends the time of one check without an account, so an unknown name answers as slowly
    // as a wrong password.
    void verify_dummy(const std::string& password);

  private:
    class Slot;
    PasswordLimits limits_;
    int max_parallel_;
    int busy_ GUARDED_BY(mutex_) = 0;
    Mutex mutex_;
    std::condition_variable free_;
    std::string dummy_hash_;
};

}  // namespace kelvaro::server
