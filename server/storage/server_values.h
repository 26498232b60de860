#pragma once

#include <optional>
#include <string>

#include "platform/json_store.h"
#include "server/storage/database.h"

namespace kelvaro::server {

// What the operator sets and the clients only read. Every read goes to the database, so the
// operator tool's changes reach a running server at once.
inline constexpr const char* VALUE_MAINTENANCE = "maintenance";
inline constexpr const char* VALUE_ANNOUNCEMENT = "announcement";
inline constexpr const char* VALUE_CREDITS = "credits";
inline constexpr const char* VALUE_POLLS = "polls";

// A map's name as map events and runs store it.
inline constexpr std::size_t MAP_NAME_MAX = 32;

class ServerValues {
  public:
    explicit ServerValues(Database& db) : db_(db) {}

    std::optional<std::string> get(const std::string& key);
    void set(const std::string& key, const std::string& value);

    bool maintenance();
    void set_maintenance(bool on);

    // The events of one map (an empty list when none are set).
    Json map_events(const std::string& map);
    void set_map_events(const std::string& map, const Json& events);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
