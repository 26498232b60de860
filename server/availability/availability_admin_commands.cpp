/*
 * Lets an operator change and look at the stored values that the server hands out to players. The
 * setters check their arguments first and then write through a ServerValues built on the database
 * of the AdminContext; the line of confirmation is printed after the write, so an exception on the
 * way leaves no false success in the output. The handlers reach the operator through the table
 * filled in at the end.
 */
#include "server/availability/availability_admin_commands.h"
#include "services/announcement_rules.h"

#include "platform/text.h"
#include "server/availability/availability_handlers.h"
#include "server/operator/admin_error.h"
#include "server/operator/admin_files.h"
#include "server/storage/server_values.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

using Args = std::vector<std::string>;

void set_maintenance(const Args& args, AdminContext& context) {
    require_argument_count(args, 1, "maintenance");
    // The match is exact, so "ON" is refused. Past this test the value is one of the two words,
    // which lets the write below treat "not on" as off.
    if (args[0] != "on" && args[0] != "off") {
        throw admin_usage_error("maintenance on|off");
    }
    ServerValues(context.db).set_maintenance(args[0] == "on");
    context.out << "maintenance " << args[0] << "\n";
}

void set_announcement(const Args& args, AdminContext& context) {
    require_argument_count(args, 1, "announcement");
    // A text of exactly the limit passes. The limit is compared with utf8_length() and not with
    // size(), which would count an accented letter as two bytes.
    if (utf8_length(args[0]) > ANNOUNCEMENT_MAX_CHARS) {
        throw admin_failure("announcement is longer than " +
                            std::to_string(ANNOUNCEMENT_MAX_CHARS) + " characters");
    }
    ServerValues(context.db).set(VALUE_ANNOUNCEMENT, args[0]);
    // Clearing stores an empty text and does not delete the value; `show` prints both cases alike.
    context.out << (args[0].empty() ? "announcement cleared\n" : "announcement set\n");
}

void set_credits(const Args& args, AdminContext& context) {
    require_argument_count(args, 1, "credits");
    ServerValues(context.db).set(VALUE_CREDITS, read_admin_file(context, args[0]));
    context.out << "credits set\n";
}

void set_map_events(const Args& args, AdminContext& context) {
    require_argument_count(args, 2, "map-events");
    const std::string& map = args[0];
    if (map.empty() || map.size() > MAP_NAME_MAX) {
        throw admin_usage_error("map name must be 1 to " + std::to_string(MAP_NAME_MAX) +
                                " characters");
    }
    // The list is read before the write, so an exception from the file leaves the map's stored
    // events as they were.
    const Json events = read_admin_json_list(context, args[1], "events");
    ServerValues(context.db).set_map_events(map, events);
    context.out << events.size() << " event(s) set for map " << map << "\n";
}

void show_values(const Args& args, AdminContext& context) {
    require_argument_count(args, 0, "show");
    ServerValues values(context.db);
    // A value that was never set reads as empty here, so unset credits show as 0 bytes.
    context.out << "maintenance: " << (values.maintenance() ? "on" : "off") << "\n"
                << "announcement: " << values.get(VALUE_ANNOUNCEMENT).value_or("") << "\n"
                << "credits: " << values.get(VALUE_CREDITS).value_or("").size() << " bytes\n";
}

}  // namespace

void add_availability_admin_commands(AdminCommandTable& table) {
    table.add({"maintenance", "on|off", "switch maintenance mode", set_maintenance});
    table.add({"announcement", "TEXT", "set the main-menu announcement (\"\" clears it)",
               set_announcement});
    table.add({"credits", "FILE", "set the credits text from a UTF-8 file", set_credits});
    table.add({"map-events", "MAP FILE", "set a map's events from a JSON list of event records",
               set_map_events});
    table.add({"show", "", "print the current values", show_values});
}

}  // namespace kelvaro::server
