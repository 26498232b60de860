#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_store.h"

namespace kelvaro {

// One answer of a poll as the backend lists it. Ids keep their JSON form (text or number) so
// a vote sends back exactly what the backend gave.
struct PollOption {
    Json id;
    std::string label;
    std::int64_t votes = 0;
};

struct Poll {
    Json id;
    std::string question;  // empty when the backend sent none
    std::vector<PollOption> options;
    std::int64_t total_votes = 0;  // `totalVotes` as sent (0 when absent)
    std::string closes_at;         // ISO 8601, empty when absent
};

// A poll record of the backend; wrong-typed fields count as absent.
Poll read_poll(const Json& record);
// The records of a `polls` list that are objects, in order.
std::vector<Poll> read_polls(const Json& list);

// The text of an id as it goes into a path ("p1", "7").
std::string poll_id_text(const Json& id);

// `totalVotes`, or the sum of the options' votes when that is absent or 0.
std::int64_t poll_total_votes(const Poll& poll);

// A share as a whole percentage, halves to even; 0 when the total is 0.
std::int64_t vote_percent(std::int64_t votes, std::int64_t total);

// "{percent}% ({votes})".
std::string vote_result_label(std::int64_t votes, std::int64_t total);

// The time left until `closes_at` seen at `now` (seconds since the epoch): "3d 2h left",
// "1h 30m left", "0m left", "Closed" once it has passed, and empty text for an empty or
// unreadable time.
std::string format_time_remaining(std::string_view closes_at, double now);

}  // namespace kelvaro
