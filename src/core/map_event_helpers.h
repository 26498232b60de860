#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json_store.h"

namespace kelvaro {

// What a backend HTTP GET gave: the status code and the JSON body (null when the body was
// not JSON). Transport failures throw.
struct BackendJsonReply {
    int status = 0;
    Json body;
};

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// "GET backend JSON": path relative to the backend's HTTP address, query parameters encoded
// by the implementation, a deadline for the whole request.
using BackendJsonGet = std::function<BackendJsonReply(
    const std::string& path, const QueryParams& query, std::chrono::milliseconds timeout)>;

inline constexpr std::chrono::milliseconds MAP_EVENTS_TIMEOUT{3000};

// The events the backend published per map, kept for the life of the process so a failed
// refresh keeps the last good list.
struct MapEventState {
    std::map<std::string, Json, std::less<>> map_events_cache;     // map -> list of events
    std::map<std::string, Json, std::less<>> selected_map_events;  // map -> {key: value}
    double current_map_score_multiplier = 1.0;
    double current_map_damage_multiplier = 1.0;
};

// The event list of a payload: its `events`, or `events.events`; anything else is empty.
Json normalize_events_payload(const Json& payload);

// Event key (`key`, else `name`) -> selected value; a later event replaces an earlier one.
Json build_selected_map_events(const Json& events);

// The first present, non-blank value field, in the order the event's type asks for.
std::optional<Json> event_value_for_selection(const Json& event);

// The multiplier the first event of `type` gives, else `fallback`.
double get_multiplier_by_type(const Json& events, const Json& selected, std::string_view type,
                              double fallback);

// A number stays a number; text is trimmed and parsed as a finite decimal number. Empty or
// unparsable text gives `fallback`.
std::optional<double> to_float(const Json& value, std::optional<double> fallback);

double get_map_event_multiplier_by_type(const MapEventState& state, std::string_view map,
                                        std::string_view type, double fallback);

// Recomputes both multipliers of `current_map` from the caches, never below 0.
void load_current_map_event_modifiers(MapEventState& state, std::string_view current_map);

// GET /map-events?map=... (3 s). Only a 200 with a usable body changes the caches; every
// failure is ignored and the last good list stays.
void fetch_current_map_events_sync(MapEventState& state, const std::string& current_map,
                                   const BackendJsonGet& get);

}  // namespace kelvaro
