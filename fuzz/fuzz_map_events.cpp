// /map-events bodies through the whole parsing chain: the fetch with the body standing in for
// the backend's answer, the selection and both multipliers of the current map.
#include "core/map_event_helpers.h"
#include "fuzz_support.h"

using namespace kelvaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = fuzz::parse_input(data, size);
    const Json body = parsed ? *parsed : Json(nullptr);

    MapEventState state;
    const BackendJsonGet get = [&body](const std::string&, const QueryParams&,
                                       std::chrono::milliseconds) {
        return BackendJsonReply{200, body};
    };
    fetch_current_map_events_sync(state, "Desert", get);
    (void)get_map_event_multiplier_by_type(state, "Desert", "score_multiplier", 1.0);

    const Json events = normalize_events_payload(body);
    const Json selected = build_selected_map_events(events);
    (void)get_multiplier_by_type(events, selected, "damage_multiplier", 1.0);
    if (events.is_array()) {
        for (const Json& event : events) {
            (void)event_value_for_selection(event);
        }
    }
    (void)to_float(body, std::nullopt);
    (void)to_float(Json(std::string(fuzz::input_text(data, size))), 1.0);
    return 0;
}
