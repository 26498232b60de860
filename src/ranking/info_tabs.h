#pragma once

#include <array>
#include <span>
#include <string_view>

#include "services/credits_helpers.h"

namespace kelvaro {

inline constexpr int INFO_TAB_COUNT = 5;
inline constexpr int CREDITS_TAB = 4;
inline constexpr int CREDITS_PER_PAGE = 20;

inline constexpr std::array<std::string_view, INFO_TAB_COUNT> INFO_TAB_NAMES{
    "Controls", "Power-Ups", "Gameplay", "Tips", "Credits"};

// The fixed entries of the first four tabs (the fifth shows the credits).
std::span<const CreditEntry> fixed_tab_entries(int tab);

// Pages of the credits tab for `entries` credits: at least one.
int credits_page_count(std::size_t entries);
// The credits of `page` (0-based, clamped into range).
std::vector<CreditEntry> credits_page(const std::vector<CreditEntry>& credits, int page);

}  // namespace kelvaro
