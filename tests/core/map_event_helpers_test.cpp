/*
 * Checks how map event lists become score and damage multipliers, from unwrapping a backend
 * payload to keeping the last good list when a fetch fails. The parsing tests call the helpers
 * directly on JSON literals and share no state. The fetch test runs the whole path: a fake backend
 * feeds a MapEventState, which caches events and selections per map and holds the current map's
 * multipliers. Its steps depend on order, since the failure checks need the good fetch before
 * them.
 */
#include "core/map_event_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelvaro {
namespace {

// Builds the selection from the same events it then queries, so a case exercises the selection
// step and the lookup together.
double score_of(const char* events_json) {
    const Json events = Json::parse(events_json);
    return get_multiplier_by_type(events, build_selected_map_events(events), "score_multiplier",
                                  1.0);
}

// Numbers may come as JSON numbers or padded strings, but "inf" and hexadecimal text give the
// default. A negative value passes through at this stage: -2 stays -2, and the clamp to zero
// belongs to loading the modifiers.
TEST(MapEvents, MultiplierParsingCases) {
    struct Case {
        const char* events;
        double expected;
    } cases[] = {
        // Only the first event of a type counts, even when it has nothing usable.
        {R"([{"type":"score_multiplier","value":" "},{"type":"score_multiplier","value":2.0}])",
         1.0},
        {R"([{"type":"score_multiplier","key":"s","value":"1.5"}])", 1.5},
        {R"([{"type":"score_multiplier","value":"1.5"}])", 1.5},
        // A word that is not a number is skipped for the next field.
        {R"([{"type":"score_multiplier","detailsType":"double","value":2}])", 2.0},
        {R"([{"type":"score_multiplier","detailsType":"3","value":2}])", 3.0},
        {R"([{"type":"score_multiplier","default":"  4  "}])", 4.0},
        {R"([{"type":"damage_multiplier","value":5}])", 1.0},
        {R"([])", 1.0},
        {R"([{"type":"score_multiplier","value":"inf"}])", 1.0},
        {R"([{"type":"score_multiplier","value":"0x10"}])", 1.0},
        {R"([{"type":"score_multiplier","value":-2}])", -2.0},
        {R"(["junk", 3, {"type":"score_multiplier","name":"n","value":"2.5"}])", 2.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(score_of(c.events), c.expected) << c.events;
    }
}

TEST(MapEvents, SelectedValueWinsOverTheEventFields) {
    const Json events = Json::parse(R"([{"type":"score_multiplier","key":"sm","value":2}])");
    EXPECT_DOUBLE_EQ(get_multiplier_by_type(events, Json{{"sm", "3"}}, "score_multiplier", 1.0),
                     3.0);
    // A selection that does not parse falls back to the event's own fields.
    EXPECT_DOUBLE_EQ(get_multiplier_by_type(events, Json{{"sm", "x"}}, "score_multiplier", 1.0),
                     2.0);
    EXPECT_DOUBLE_EQ(
        get_multiplier_by_type(Json::object(), Json::object(), "score_multiplier", 7.0), 7.0);
}

// A multiplier type tries detailsType before value, so "2" wins over 3. For weather, the blank
// value is passed over and default wins over detailsType. The result is the raw JSON value, so "2"
// is still a string.
TEST(MapEvents, SelectionOrderDependsOnType) {
    const Json multiplier =
        Json::parse(R"({"type":"score_multiplier","detailsType":"2","value":3})");
    const Json other =
        Json::parse(R"({"type":"weather","detailsType":"rain","value":" ","default":"sun"})");
    EXPECT_EQ(event_value_for_selection(multiplier), Json("2"));
    EXPECT_EQ(event_value_for_selection(other), Json("sun"));
    EXPECT_FALSE(event_value_for_selection(Json::parse(R"({"type":"x","value":""})")).has_value());

    // Entries are stored under key, or under name when there is no key, and a later event
    // overwrites an earlier one: "a" goes from rain to snow. The event with neither is left out.
    const Json events = Json::parse(
        R"([{"key":"a","type":"weather","value":"rain"},{"type":"x","value":1},{"name":"a","type":"weather","value":"snow"},{"name":"b","type":"score_multiplier","value":2}])");
    EXPECT_EQ(build_selected_map_events(events), Json::parse(R"({"a":"snow","b":2})"));
}

// A list is accepted under events, directly or one object deeper; the other shapes tried give an
// empty list, even a bare top-level array.
TEST(MapEvents, NormalizePayload) {
    struct Case {
        const char* payload;
        const char* expected;
    } cases[] = {
        {R"({"events":[{"type":"a"}]})", R"([{"type":"a"}])"},
        {R"({"events":{"events":[1]}})", "[1]"},
        {R"({"events":{"other":1}})", "[]"},
        {R"({"events":"x"})", "[]"},
        {R"({})", "[]"},
        {R"([{"type":"a"}])", "[]"},
        {R"(null)", "[]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_events_payload(Json::parse(c.payload)), Json::parse(c.expected))
            << c.payload;
    }
}

// The second argument is the fallback for blank, non-numeric or null input; nullopt lets a caller
// tell failure from a real number.
TEST(MapEvents, ToFloat) {
    EXPECT_EQ(to_float(Json(2), std::nullopt), 2.0);
    EXPECT_EQ(to_float(Json(" 1.25 "), std::nullopt), 1.25);
    EXPECT_EQ(to_float(Json("  "), 9.0), 9.0);
    EXPECT_EQ(to_float(Json("abc"), 9.0), 9.0);
    EXPECT_FALSE(to_float(Json("abc"), std::nullopt).has_value());
    EXPECT_EQ(to_float(Json("1e1"), std::nullopt), 10.0);
    EXPECT_EQ(to_float(Json(nullptr), 3.0), 3.0);
}

struct FakeBackend {
    int calls = 0;
    std::string last_path;
    QueryParams last_query;
    std::chrono::milliseconds last_timeout{0};
    std::function<BackendJsonReply()> reply;
    // The returned function captures this, so the fake must outlive it. The request is recorded
    // before reply runs, and reply is looked up at call time, so a test can swap it between
    // fetches.
    BackendJsonGet get() {
        return [this](const std::string& path, const QueryParams& query,
                      std::chrono::milliseconds timeout) {
            ++calls;
            last_path = path;
            last_query = query;
            last_timeout = timeout;
            return reply();
        };
    }
};

TEST(MapEvents, FetchKeepsLastGoodListOnFailure) {
    MapEventState state;
    FakeBackend backend;
    backend.reply = [] {
        return BackendJsonReply{
            200,
            Json::parse(
                R"({"events":[{"type":"score_multiplier","key":"s","value":"2"},{"type":"damage_multiplier","value":1.5}]})")};
    };
    fetch_current_map_events_sync(state, "desert", backend.get());
    EXPECT_EQ(backend.last_path, "/map-events");
    EXPECT_EQ(backend.last_query, (QueryParams{{"map", "desert"}}));
    EXPECT_EQ(backend.last_timeout, std::chrono::milliseconds(3000));
    EXPECT_EQ(state.current_map_score_multiplier, 2.0);
    EXPECT_EQ(state.current_map_damage_multiplier, 1.5);
    // The damage event has neither key nor name and is missing from the selection; its 1.5 was
    // read from its own fields.
    EXPECT_EQ(state.selected_map_events["desert"], Json::parse(R"({"s":"2"})"));

    // The failures are a bad status with a valid but empty list, a null body, a discarded value
    // (what nlohmann::json gives for a failed parse without exceptions) and a throwing call.
    // Handled as good replies, the first two would normalize to an empty list and wipe the cached
    // events.
    const std::function<BackendJsonReply()> failures[] = {
        [] {
            return BackendJsonReply{500, Json::parse(R"({"events":[]})")};
        },
        [] {
            return BackendJsonReply{200, Json()};
        },
        [] {
            return BackendJsonReply{200, Json(Json::value_t::discarded)};
        },
        []() -> BackendJsonReply { throw std::runtime_error("connection refused"); },
    };
    for (const auto& failure : failures) {
        backend.reply = failure;
        fetch_current_map_events_sync(state, "desert", backend.get());
        EXPECT_EQ(state.map_events_cache["desert"].size(), 2u);
        EXPECT_EQ(state.current_map_score_multiplier, 2.0);
    }
    // Another map never fetched uses the defaults; the desert keeps its list.
    load_current_map_event_modifiers(state, "snow");
    EXPECT_EQ(state.current_map_score_multiplier, 1.0);
    load_current_map_event_modifiers(state, "desert");
    EXPECT_EQ(state.current_map_score_multiplier, 2.0);
    fetch_current_map_events_sync(state, "desert", BackendJsonGet{});  // no backend at all
    EXPECT_EQ(state.current_map_score_multiplier, 2.0);
}

}  // namespace
}  // namespace kelvaro
