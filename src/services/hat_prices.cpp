/*
 * Looks up a hat's price by exact id in the fixed table; unknown ids give none.
 */
#include "services/hat_prices.h"

namespace kelvaro {

std::optional<std::int64_t> hat_price(std::string_view id) {
    for (const HatPrice& hat : HAT_PRICES) {
        if (hat.id == id) {
            return hat.price;
        }
    }
    return std::nullopt;
}

}  // namespace kelvaro
