#pragma once

#include <stdexcept>

namespace kelvaro {

// Raised before any network activity: "Backend disabled" or "invalid backend url".
class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* BACKEND_DISABLED = "Backend disabled";
inline constexpr const char* INVALID_BACKEND_URL = "invalid backend url";

}  // namespace kelvaro
