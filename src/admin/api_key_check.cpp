/*
 * Decides whether a request's key equals the configured one, and words the notice for a configured
 * key shorter than a generated one.
 */
#include "admin/api_key_check.h"

#include <sodium.h>

namespace kelvaro {

bool api_key_matches(const std::string& configured, const std::optional<std::string>& presented) {
    if (configured.empty() || !presented || presented->size() != configured.size()) {
        return false;  // the key's length is no secret: it is fixed by its form
    }
    // Reads the same number of bytes from both texts, so the length test above must stay before
    // it.
    return sodium_memcmp(configured.data(), presented->data(), configured.size()) == 0;
}

std::optional<std::string> short_api_key_warning(const std::string& configured) {
    // A key of 43 characters passes without a word, one of 42 gets the warning.
    if (configured.empty() || configured.size() >= ADMIN_API_KEY_MIN_LENGTH) {
        return std::nullopt;
    }
    return "The admin API key has only " + std::to_string(configured.size()) +
           " characters; a generated one has " + std::to_string(ADMIN_API_KEY_MIN_LENGTH) +
           " (see the README): a short key can be guessed";
}

}  // namespace kelvaro
