#pragma once

#include <cstdint>

namespace kelvaro {

// The summer event: it runs until SUMMER_EVENT_END (2026-09-01 00:00:00 UTC). While it runs,
// play pays summer coins and the first login of each UTC day pays the login bonus. The client
// pays by these and the server bounds what a player may claim by them.
inline constexpr std::int64_t SUMMER_EVENT_END = 1'788'220'800;
inline constexpr std::int64_t SUMMER_LOGIN_BONUS = 20;

bool is_summer_event_active(double epoch_seconds);

// Whole days from `epoch_seconds` to the end of the event, rounded down, never below 0.
std::int64_t summer_event_days_left(double epoch_seconds);

// The summer coins the server believes a coin earning brought along while the event ran: a
// kill coin stands for at most one summer coin (an ordinary bot pays 1 coin and 1 summer coin,
// a boss 5 coins and 3), and a wave bonus of 2n coins for the n summer coins of wave n.
std::int64_t summer_coins_for_kill_coins(std::int64_t kill_coins);
std::int64_t summer_coins_for_wave_bonus(std::int64_t wave_bonus_coins);

}  // namespace kelvaro
