#include "admin/api_key_check.h"

#include <sodium.h>

namespace kelvaro {

bool api_key_matches(const std::string& configured, const std::optional<std::string>& presented) {
    if (configured.empty() || !presented || presented->size() != configured.size()) {
        return false;  // the key's length is no secret: it is fixed by its form
    }
    return sodium_memcmp(configured.data(), presented->data(), configured.size()) == 0;
}

}  // namespace kelvaro
