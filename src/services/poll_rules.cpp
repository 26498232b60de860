/*
 * Turns loosely typed JSON poll records into Poll values and derives the numbers and texts shown
 * for them. read_polls hands each object to read_poll, whose field helpers answer 0, empty text or
 * null when a field is missing or has the wrong type. The vote and time functions keep no state
 * and work only on the values passed in.
 */
#include "services/poll_rules.h"

#include <cmath>

#include "services/iso_time.h"

namespace kelvaro {

namespace {

std::int64_t integer_field(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) {
        return 0;
    }
    if (it->is_number_integer() || it->is_number_unsigned()) {
        return it->get<std::int64_t>();
    }
    // The cast cuts toward zero, so 12.9 reads as 12; a non-finite value has no integer form and
    // falls through to 0.
    if (it->is_number_float() && std::isfinite(it->get<double>())) {
        return static_cast<std::int64_t>(it->get<double>());
    }
    return 0;
}

std::string text_field(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A null result marks a missing id, which poll_id_text turns into empty text.
Json id_field(const Json& record) {
    const auto it = record.find("id");
    if (it != record.end() && (it->is_string() || it->is_number())) {
        return *it;
    }
    return Json();
}

}  // namespace

Poll read_poll(const Json& record) {
    Poll poll;
    if (!record.is_object()) {
        return poll;
    }
    poll.id = id_field(record);
    poll.question = text_field(record, "question");
    poll.total_votes = integer_field(record, "totalVotes");
    poll.closes_at = text_field(record, "closes_at");
    const auto options = record.find("options");
    if (options != record.end() && options->is_array()) {
        for (const Json& item : *options) {
            if (item.is_object()) {
                poll.options.push_back(
                    {id_field(item), text_field(item, "label"), integer_field(item, "votes")});
            }
        }
    }
    return poll;
}

std::vector<Poll> read_polls(const Json& list) {
    std::vector<Poll> polls;
    if (!list.is_array()) {
        return polls;
    }
    for (const Json& record : list) {
        if (record.is_object()) {
            polls.push_back(read_poll(record));
        }
    }
    return polls;
}

std::string poll_id_text(const Json& id) {
    if (id.is_string()) {
        return id.get<std::string>();
    }
    // dump() writes the number as JSON text, so 7 gives "7"; null has its own case because it
    // would come out as "null".
    return id.is_null() ? std::string() : id.dump();
}

std::int64_t poll_total_votes(const Poll& poll) {
    // A negative total also falls back to the sum, and a poll without options then gives 0, which
    // vote_percent accepts.
    if (poll.total_votes > 0) {
        return poll.total_votes;
    }
    std::int64_t sum = 0;
    for (const PollOption& option : poll.options) {
        sum += option.votes;
    }
    return sum;
}

std::int64_t vote_percent(std::int64_t votes, std::int64_t total) {
    if (total <= 0) {
        return 0;
    }
    // Integer arithmetic keeps ties exact. 1 of 8 gives 100 / 8 = 12 rest 4, a tie that stays at
    // the even 12; 3 of 8 gives 37 rest 4, a tie that goes up to 38.
    const std::int64_t scaled = votes * 100;
    std::int64_t whole = scaled / total;
    const std::int64_t rest = scaled % total;
    if (2 * rest > total || (2 * rest == total && whole % 2 != 0)) {
        whole += 1;
    }
    return whole;
}

std::string vote_result_label(std::int64_t votes, std::int64_t total) {
    return std::to_string(vote_percent(votes, total)) + "% (" + std::to_string(votes) + ")";
}

std::string format_time_remaining(std::string_view closes_at, double now) {
    if (closes_at.empty()) {
        return "";
    }
    const auto closes = parse_iso8601(closes_at);
    if (!closes) {
        return "";
    }
    // The fraction is dropped, so less than one second left already counts as closed. 95400
    // seconds split into 1 day, 2 hours and 30 minutes and read "1d 2h left", since minutes are
    // left out from one day up.
    const auto left = static_cast<std::int64_t>(std::trunc(*closes - now));
    if (left <= 0) {
        return "Closed";
    }
    const std::int64_t days = left / 86400;
    const std::int64_t hours = left % 86400 / 3600;
    const std::int64_t minutes = left % 3600 / 60;
    if (days > 0) {
        return std::to_string(days) + "d " + std::to_string(hours) + "h left";
    }
    if (hours > 0) {
        return std::to_string(hours) + "h " + std::to_string(minutes) + "m left";
    }
    return std::to_string(minutes) + "m left";
}

}  // namespace kelvaro
