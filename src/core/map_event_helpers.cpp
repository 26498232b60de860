/*
 * Turns a backend's event payload into per-map caches and derives the score and damage multipliers
 * of the current map from them. A fetch reduces the payload to a list, builds a key-to-value
 * object from that list, stores both under the map name and recomputes the multipliers. Lookups
 * try the selected value first and then the event's own fields. Odd or missing data leads to an
 * empty list, a skipped field or the fallback rather than an error.
 */
#include "core/map_event_helpers.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/text.h"

namespace kelvaro {

namespace {

// Decides which field order applies in `event_value_for_selection`; a missing or non-text type
// counts as an ordinary event.
bool is_multiplier_type(const Json& event) {
    if (!event.is_object()) {
        return false;
    }
    auto it = event.find("type");
    if (it == event.end() || !it->is_string()) {
        return false;
    }
    const auto& type = it->get_ref<const std::string&>();
    return type == "score_multiplier" || type == "damage_multiplier";
}

// The text form of a value, as shown to a person; null counts as absent.
std::optional<std::string> text_form(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump();
}

// Non-text values are judged by their JSON text, so 0 and false count as present, while null, ""
// and "  " do not.
bool present_and_not_blank(const Json& event, const char* field) {
    auto it = event.find(field);
    if (it == event.end()) {
        return false;
    }
    auto text = text_form(*it);
    return text && !trim(*text).empty();
}

// An empty or null `key` falls through to `name`. The text is not trimmed, and a numeric key 7
// becomes "7", so the same function has to be used for storing and for looking up.
std::optional<std::string> event_key(const Json& event) {
    for (const char* field : {"key", "name"}) {
        auto it = event.find(field);
        if (it != event.end()) {
            if (auto text = text_form(*it); text && !text->empty()) {
                return text;
            }
        }
    }
    return std::nullopt;
}

// Passing no fallback keeps a failed parse distinct from a real 0, so the caller can go on to its
// next candidate.
std::optional<double> parse_number(const Json& value) {
    return to_float(value, std::nullopt);
}

}  // namespace

Json normalize_events_payload(const Json& payload) {
    Json taken = Json::array();
    if (payload.is_object()) {
        auto it = payload.find("events");
        if (it != payload.end()) {
            taken = *it;
        }
    }
    // The nested form {"events": {"events": [...]}} is unwrapped one level; a payload that is
    // itself a list gives an empty result.
    if (!taken.is_array()) {
        if (taken.is_object() && taken.contains("events") && taken["events"].is_array()) {
            return taken["events"];
        }
        return Json::array();
    }
    return taken;
}

std::optional<Json> event_value_for_selection(const Json& event) {
    if (!event.is_object()) {
        return std::nullopt;
    }
    static constexpr const char* MULTIPLIER_ORDER[] = {"detailsType", "value", "default"};
    static constexpr const char* OTHER_ORDER[] = {"value", "default", "detailsType"};
    // With detailsType "2" and value "5", a multiplier event selects "2" and any other type
    // selects "5". The value is returned as stored, not converted to a number.
    const auto& order = is_multiplier_type(event) ? MULTIPLIER_ORDER : OTHER_ORDER;
    for (const char* field : order) {
        if (present_and_not_blank(event, field)) {
            return event.at(field);
        }
    }
    return std::nullopt;
}

Json build_selected_map_events(const Json& events) {
    Json selected = Json::object();
    if (!events.is_array()) {
        return selected;
    }
    for (const auto& event : events) {
        if (!event.is_object()) {
            continue;
        }
        auto key = event_key(event);
        if (!key) {
            continue;
        }
        auto value = event_value_for_selection(event);
        // An event without a usable value still gets its key, with null. That null also overwrites
        // the value of an earlier event with the same key.
        selected[*key] = value ? *value : Json(nullptr);
    }
    return selected;
}

std::optional<double> to_float(const Json& value, std::optional<double> fallback) {
    if (value.is_number()) {
        const double number = value.get<double>();
        // Non-finite results give the fallback here and in the text branch below, so callers can
        // do arithmetic on whatever number comes back.
        return std::isfinite(number) ? std::optional<double>(number) : fallback;
    }
    if (!value.is_string()) {
        return fallback;
    }
    const std::string text = trim(value.get_ref<const std::string&>());
    // `strtod` would accept hexadecimal such as "0x10", so text with an x is refused beforehand;
    // "1e3" still parses as 1000.
    if (text.empty() || text.find_first_of("xX") != std::string::npos) {
        return fallback;
    }
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "2.5x" is already refused above, and "2.5 pts" stops at the
    // space and gives the fallback.
    if (end != text.c_str() + text.size() || !std::isfinite(number)) {
        return fallback;
    }
    return number;
}

double get_multiplier_by_type(const Json& events, const Json& selected, std::string_view type,
                              double fallback) {
    try {
        if (!events.is_array()) {
            return fallback;
        }
        const Json* found = nullptr;
        // The search ends at the first event of the type, even if that one turns out to hold no
        // usable number; later events of the same type are not tried.
        for (const auto& event : events) {
            if (event.is_object() && event.contains("type") && event["type"].is_string() &&
                event["type"].get_ref<const std::string&>() == type) {
                found = &event;
                break;
            }
        }
        if (found == nullptr) {
            return fallback;
        }
        const Json& event = *found;
        // The selected value wins if it parses. Otherwise the event's fields are tried in turn:
        // with "abc" selected, detailsType "abc" and value "2", the result is 2.0.
        if (auto key = event_key(event); key && selected.is_object()) {
            auto it = selected.find(*key);
            if (it != selected.end()) {
                if (auto text = text_form(*it); text && !trim(*text).empty()) {
                    if (auto number = parse_number(*it)) {
                        return *number;
                    }
                }
            }
        }
        for (const char* field : {"detailsType", "value", "default"}) {
            if (present_and_not_blank(event, field)) {
                if (auto number = parse_number(event.at(field))) {
                    return *number;
                }
            }
        }
    } catch (const std::exception&) {
        // A malformed record gives the fallback, like a missing one.
    }
    return fallback;
}

double get_map_event_multiplier_by_type(const MapEventState& state, std::string_view map,
                                        std::string_view type, double fallback) {
    // Static empties give the conditional expressions below something to refer to, so a map
    // without cached entries needs no copy and ends in the fallback.
    static const Json EMPTY_LIST = Json::array();
    static const Json EMPTY_OBJECT = Json::object();
    auto events = state.map_events_cache.find(map);
    auto selected = state.selected_map_events.find(map);
    return get_multiplier_by_type(
        events == state.map_events_cache.end() ? EMPTY_LIST : events->second,
        selected == state.selected_map_events.end() ? EMPTY_OBJECT : selected->second, type,
        fallback);
}

void load_current_map_event_modifiers(MapEventState& state, std::string_view current_map) {
    // `max` written so that a NaN can never survive.
    auto floor_zero = [](double value) { return value > 0.0 ? value : 0.0; };
    // The fallback of 1.0 leaves a map without such an event unscaled, whereas a negative
    // multiplier becomes 0.
    state.current_map_score_multiplier =
        floor_zero(get_map_event_multiplier_by_type(state, current_map, "score_multiplier", 1.0));
    state.current_map_damage_multiplier =
        floor_zero(get_map_event_multiplier_by_type(state, current_map, "damage_multiplier", 1.0));
}

void fetch_current_map_events_sync(MapEventState& state, const std::string& current_map,
                                   const BackendJsonGet& get) {
    if (!get) {
        return;
    }
    try {
        const BackendJsonReply reply =
            get("/map-events", {{"map", current_map}}, MAP_EVENTS_TIMEOUT);
        if (reply.status != 200 || reply.body.is_discarded() || reply.body.is_null()) {
            return;
        }
        // Both results are built before either cache is touched, so an exception while reading the
        // body leaves the old pair together. A 200 reply without an event list is stored as an
        // empty list, which resets the multipliers to 1.0.
        Json events = normalize_events_payload(reply.body);
        Json selected = build_selected_map_events(events);
        state.map_events_cache[current_map] = std::move(events);
        state.selected_map_events[current_map] = std::move(selected);
        load_current_map_event_modifiers(state, current_map);
    } catch (...) {
        // No connection or an unusable body: keep what the caches held.
    }
}

}  // namespace kelvaro
