#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kelvaro {

// Whether `presented` (the "x-api-key" header) is the configured key. With no key configured
// nothing matches, so every protected route refuses. The comparison takes the same time
// wherever the texts differ.
bool api_key_matches(const std::string& configured, const std::optional<std::string>& presented);

// A key as long as a generated one (32 random bytes in URL-safe base64 without padding, for
// example `openssl rand -base64 32 | tr '+/' '-_' | tr -d =`).
inline constexpr std::size_t ADMIN_API_KEY_MIN_LENGTH = 43;

// The start-up warning for a configured key shorter than a generated one; none for a key that
// long, or for no key (every protected route refuses then, which the start-up line says).
std::optional<std::string> short_api_key_warning(const std::string& configured);

}  // namespace kelvaro
