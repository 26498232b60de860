#pragma once

#include <cstdlib>

namespace kelvaro::test {

// How many rounds a repeated test runs: `fallback` in the suite, more when the environment
// variable asks for them by hand (a soak).
inline int rounds_asked(const char* variable, int fallback) {
    const char* asked = std::getenv(variable);
    const int count = asked != nullptr ? std::atoi(asked) : 0;
    return count > 0 ? count : fallback;
}

}  // namespace kelvaro::test
