/*
 * Draws the day's quests from nothing but a date text, so equal texts give equal quests without
 * any shared state. The text is hashed to a seed, the seed keys a Mersenne Twister, and its
 * numbers pick distinct pool positions. Changing the pool's size or order, or any step of the
 * draw, changes the result for a given date.
 */
#include "services/daily_quest_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include <openssl/evp.h>

#include "services/mt19937_reference.h"
#include "services/quest_pool.h"

namespace kelvaro {

std::string utc_date_text(double epoch_seconds) {
    // Floor, not truncation, so that -0.5 falls on 1969-12-31 rather than on the next day.
    const auto whole = static_cast<std::time_t>(std::floor(epoch_seconds));
    std::tm parts{};
    gmtime_r(&whole, &parts);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d", &parts);
    return text.data();
}

std::uint32_t daily_quest_seed(std::string_view date_text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(date_text.data(), date_text.size(), digest.data(), &size, EVP_md5(), nullptr) !=
            1 ||
        size != 16) {
        throw std::runtime_error("MD5 digest failed");
    }
    return (std::uint32_t{digest[12]} << 24) | (std::uint32_t{digest[13]} << 16) |
           (std::uint32_t{digest[14]} << 8) | std::uint32_t{digest[15]};
}

std::vector<std::size_t> daily_quest_indices(std::string_view date_text) {
    // The seed goes in as a one-word key; the generator's plain integer constructor would give a
    // different sequence.
    const std::array<std::uint32_t, 1> key{daily_quest_seed(date_text)};
    Mt19937Reference generator{std::span<const std::uint32_t>(key)};
    const std::size_t pool = QUEST_POOL.size();
    // Capped at the pool size, since the loop below could never find more distinct indices than
    // that.
    const std::size_t count = std::min(DAILY_QUEST_COUNT, pool);
    const int bits = std::bit_width(pool);
    std::vector<std::size_t> picked;
    picked.reserve(count);
    while (picked.size() < count) {
        // Draws just enough bits to cover the pool and redraws values outside it, which avoids the
        // bias of a modulo. A pool of 20 would take 5 bits, giving 0 to 31, with 20 to 31 redrawn.
        std::size_t candidate = generator.next_bits(bits);
        while (candidate >= pool) {
            candidate = generator.next_bits(bits);
        }
        if (std::find(picked.begin(), picked.end(), candidate) == picked.end()) {
            picked.push_back(candidate);
        }
    }
    return picked;
}

std::vector<std::string> daily_quest_ids(std::string_view date_text) {
    std::vector<std::string> ids;
    for (const auto index : daily_quest_indices(date_text)) {
        ids.emplace_back(QUEST_POOL[index].id);
    }
    return ids;
}

}  // namespace kelvaro
