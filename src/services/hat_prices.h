#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaro {

// What each summer hat costs in summer coins, in the shop's display order. The server takes
// a hat into an account only when this price was paid; the client's shop shows it.
struct HatPrice {
    std::string_view id;
    std::int64_t price;
};

inline constexpr std::array<HatPrice, 20> HAT_PRICES{{
    {"hat_sun", 40},      {"hat_shades", 30},  {"hat_visor", 35},  {"hat_straw", 50},
    {"hat_cap", 25},      {"hat_bandana", 25}, {"hat_pirate", 60}, {"hat_flower", 45},
    {"hat_headband", 20}, {"hat_cowboy", 55},  {"hat_tophat", 70}, {"hat_beanie", 30},
    {"hat_crown", 90},    {"hat_halo", 80},    {"hat_horns", 65},  {"hat_propeller", 35},
    {"hat_bow", 25},      {"hat_scarf", 30},   {"hat_mohawk", 50}, {"hat_headphones", 40},
}};

std::optional<std::int64_t> hat_price(std::string_view id);

}  // namespace kelvaro
