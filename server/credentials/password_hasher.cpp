/*
 * Makes and checks Argon2id password hashes through libsodium, with a cap on how many run at once.
 * hash and verify each hold a Slot while they compute, so further callers block until one is free.
 */
#include "server/credentials/password_hasher.h"

#include <algorithm>
#include <stdexcept>

#include <sodium.h>

namespace kelvaro::server {

PasswordLimits PasswordLimits::interactive() {
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}
PasswordLimits PasswordLimits::moderate() {
    return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
}
PasswordLimits PasswordLimits::minimum() {
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

// Each running hash holds its own block of memory, so max_parallel_ also bounds the total. The
// destructor gives the place back even when hash() throws.
class PasswordHasher::Slot {
  public:
    explicit Slot(PasswordHasher& owner) : owner_(owner) {
        UniqueMutexLock lock(owner_.mutex_);
        owner_.free_.wait(lock.native(), [&]() REQUIRES(owner_.mutex_) {
            return owner_.busy_ < owner_.max_parallel_;
        });
        ++owner_.busy_;
    }
    ~Slot() {
        {
            MutexLock lock(owner_.mutex_);
            --owner_.busy_;
        }
        owner_.free_.notify_one();
    }

  private:
    PasswordHasher& owner_;
};

PasswordHasher::PasswordHasher(PasswordLimits limits, int max_parallel)
    : limits_(limits), max_parallel_(std::max(1, max_parallel)) {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    // Made with the same limits as real hashes, so verify_dummy costs about as much as a real
    // check.
    dummy_hash_ = hash("not a password anyone has");
}

std::string PasswordHasher::hash(const std::string& password) {
    Slot slot(*this);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), limits_.ops,
                              limits_.memory_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& stored_hash, const std::string& password) {
    // crypto_pwhash_STRBYTES includes the closing zero, so a valid hash is shorter.
    if (stored_hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    Slot slot(*this);
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verify_dummy(const std::string& password) {
    (void)verify(dummy_hash_, password);
}

}  // namespace kelvaro::server
