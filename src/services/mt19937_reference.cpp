/*
 * Generates the MT19937 number sequence with explicit 32-bit arithmetic, so a given seed or key
 * yields the same numbers everywhere. A constructor fills the state and marks it as spent; the
 * first draw then refreshes the whole state, and later draws consume it word by word until it is
 * spent again.
 */
#include "services/mt19937_reference.h"

namespace kelvaro {

namespace {

constexpr int M = 397;
constexpr std::uint32_t MATRIX_A = 0x9908b0dfU;
constexpr std::uint32_t UPPER_MASK = 0x80000000U;
constexpr std::uint32_t LOWER_MASK = 0x7fffffffU;

}  // namespace

Mt19937Reference::Mt19937Reference(std::uint32_t seed) {
    init_genrand(seed);
}

Mt19937Reference::Mt19937Reference(std::span<const std::uint32_t> key) {
    init_genrand(19650218U);
    const std::size_t length = key.size();
    std::size_t i = 1;
    std::size_t j = 0;
    // Runs for the larger of the two lengths, so each state word is mixed and each key word used;
    // a shorter key is repeated.
    for (std::size_t k = (N > length ? N : length); k > 0; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525U)) +
                    (length ? key[j] : 0U) + static_cast<std::uint32_t>(j);
        ++i;
        ++j;
        if (i >= N) {
            // Index 0 takes the last word because each step reads its predecessor.
            state_[0] = state_[N - 1];
            i = 1;
        }
        if (j >= length) {
            j = 0;
        }
    }
    for (std::size_t k = N - 1; k > 0; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941U)) -
                    static_cast<std::uint32_t>(i);
        ++i;
        if (i >= N) {
            state_[0] = state_[N - 1];
            i = 1;
        }
    }
    state_[0] = 0x80000000U;  // a non-zero initial state is assured
    index_ = N;
}

void Mt19937Reference::init_genrand(std::uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < N; ++i) {
        state_[i] =
            1812433253U * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    // Marks the state as used up, which makes the first next() call twist().
    index_ = N;
}

void Mt19937Reference::twist() {
    for (int k = 0; k < N; ++k) {
        const std::uint32_t y = (state_[k] & UPPER_MASK) | (state_[(k + 1) % N] & LOWER_MASK);
        // Updates in place, so order matters: from k = N - M on, the index wraps to words already
        // renewed in this pass.
        state_[k] = state_[(k + M) % N] ^ (y >> 1) ^ ((y & 1U) ? MATRIX_A : 0U);
    }
    index_ = 0;
}

std::uint32_t Mt19937Reference::next() {
    if (index_ >= N) {
        twist();
    }
    std::uint32_t y = state_[index_++];
    // Tempering works on a copy; the stored state must stay untouched for the next twist.
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= (y >> 18);
    return y;
}

std::uint32_t Mt19937Reference::next_bits(int bits) {
    // Keeps the highest bits: 5 bits means a shift by 27. `bits` must be at least 1, as shifting
    // by 32 is undefined.
    return bits >= 32 ? next() : next() >> (32 - bits);
}

}  // namespace kelvaro
