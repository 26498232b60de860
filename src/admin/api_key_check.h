#pragma once

#include <optional>
#include <string>

namespace kelvaro {

// Whether `presented` (the "x-api-key" header) is the configured key. With no key configured
// nothing matches, so every protected route refuses. The comparison takes the same time
// wherever the texts differ.
bool api_key_matches(const std::string& configured, const std::optional<std::string>& presented);

}  // namespace kelvaro
