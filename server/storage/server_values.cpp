/*
 * Stores operator settings as text by key, and map event lists as JSON text by map name. Nothing
 * is cached, so each read runs a query.
 */
#include "server/storage/server_values.h"

namespace kelvaro::server {

// An empty optional means the key has no row; a stored empty string is returned as a value.
std::optional<std::string> ServerValues::get(const std::string& key) {
    return db_.with([&](SQLite::Database& db) -> std::optional<std::string> {
        SQLite::Statement query(db, "SELECT value FROM server_values WHERE key = ?");
        query.bind(1, key);
        if (!query.executeStep()) {
            return std::nullopt;
        }
        return query.getColumn(0).getString();
    });
}

// LobbyIdStore keeps its counter in this table under last_lobby_id, so writing that key here would
// change the next lobby id.
void ServerValues::set(const std::string& key, const std::string& value) {
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement upsert(db,
                                 "INSERT INTO server_values (key, value) VALUES (?, ?) "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        upsert.bind(1, key);
        upsert.bind(2, value);
        upsert.exec();
    });
}

// Only the exact text "1" turns maintenance on; a missing row or a value such as "true" counts as
// off.
bool ServerValues::maintenance() { return get(VALUE_MAINTENANCE).value_or("0") == "1"; }

void ServerValues::set_maintenance(bool on) { set(VALUE_MAINTENANCE, on ? "1" : "0"); }

Json ServerValues::map_events(const std::string& map) {
    return db_.with([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT events FROM map_events WHERE map = ?");
        query.bind(1, map);
        if (!query.executeStep()) {
            return Json(Json::array());
        }
        Json parsed = Json::parse(query.getColumn(0).getString(), nullptr, false);
        // Malformed text or JSON of another kind reads as an empty list, the same as a map with no
        // row.
        return parsed.is_array() ? parsed : Json(Json::array());
    });
}

void ServerValues::set_map_events(const std::string& map, const Json& events) {
    const std::string text = events.dump();
    db_.with([&](SQLite::Database& db) {
        SQLite::Statement upsert(db,
                                 "INSERT INTO map_events (map, events) VALUES (?, ?) "
                                 "ON CONFLICT(map) DO UPDATE SET events = excluded.events");
        upsert.bind(1, map);
        upsert.bind(2, text);
        upsert.exec();
    });
}

}  // namespace kelvaro::server
