#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

// The UTC date of an epoch time as "YYYY-MM-DD".
std::string utc_date_text(double epoch_seconds);

// The seed of a day: the low 32 bits of the MD5 digest of the date text read as a
// big-endian number (its last four bytes).
std::uint32_t daily_quest_seed(std::string_view date_text);

// Indices into QUEST_POOL drawn for the day, in draw order: every player gets the same
// DAILY_QUEST_COUNT distinct quests on the same UTC date.
std::vector<std::size_t> daily_quest_indices(std::string_view date_text);
// The ids of those quests, in draw order.
std::vector<std::string> daily_quest_ids(std::string_view date_text);

}  // namespace kelvaro
