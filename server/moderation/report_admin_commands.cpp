/*
 * Lets the operator list player reports and close one with an optional note. The first argument
 * picks the action, and malformed arguments end in the same usage error.
 */
#include "server/moderation/report_admin_commands.h"

#include <charconv>
#include <cstdint>

#include "server/operator/admin_error.h"
#include "server/storage/report_store.h"
#include "services/iso_time.h"

namespace kelvaro::server {

namespace {

constexpr const char* REPORTS_USAGE = "reports [all] | reports close ID [NOTE...]";
constexpr int REPORTS_LISTED_MAX = 500;

void list_reports(bool closed_too, AdminContext& context) {
    // At most REPORTS_LISTED_MAX rows are asked for, so a longer list is cut without a notice.
    const auto rows = ReportStore(context.db).list(closed_too, REPORTS_LISTED_MAX);
    if (rows.empty()) {
        context.out << (closed_too ? "no reports\n" : "no open reports\n");
        return;
    }
    for (const ReportRow& row : rows) {
        context.out << "#" << row.id << "  " << format_iso8601_utc(row.at) << "  " << row.reporter
                    << " reported " << row.target << " for " << row.reason;
        if (!row.message.empty()) {
            context.out << ": " << row.message;
        }
        // Open reports have no closing time and get no bracketed part.
        if (row.closed_at) {
            context.out << "  [closed " << format_iso8601_utc(*row.closed_at);
            if (!row.closed_note.empty()) {
                context.out << ": " << row.closed_note;
            }
            context.out << "]";
        }
        context.out << "\n";
    }
}

void close_report(const std::vector<std::string>& args, AdminContext& context) {
    if (args.size() < 2) {
        throw admin_usage_error(REPORTS_USAGE);
    }
    std::int64_t id = 0;
    const std::string& text = args[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Refuses "12x" because the x is left over, a number too large for 64 bits through ec, and
    // zero or negative ids.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) {
        throw admin_usage_error(REPORTS_USAGE);
    }
    std::string note;
    for (std::size_t i = 2; i < args.size(); ++i) {
        // Joins the remaining words with single spaces: "close 12 spam sorted" gives the note
        // "spam sorted". Without further words the note stays empty.
        note += (note.empty() ? "" : " ") + args[i];
    }
    if (!ReportStore(context.db).close(id, note, context.clock.epoch_seconds())) {
        throw admin_failure("no open report #" + text);
    }
    context.out << "report #" << id << " closed\n";
}

void reports_command(const std::vector<std::string>& args, AdminContext& context) {
    // Must come first, since the other branches read args[0]. "all" counts only when it stands
    // alone; "all x" falls through to the usage error.
    if (args.empty()) {
        list_reports(false, context);
    } else if (args[0] == "all" && args.size() == 1) {
        list_reports(true, context);
    } else if (args[0] == "close") {
        close_report(args, context);
    } else {
        throw admin_usage_error(REPORTS_USAGE);
    }
}

}  // namespace

void add_report_admin_commands(AdminCommandTable& table) {
    table.add({"reports", "[all] | close ID [NOTE...]",
               "list the open player reports (all: the closed ones too), or close one",
               reports_command});
}

}  // namespace kelvaro::server
