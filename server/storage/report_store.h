#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/database.h"

namespace kelvaro::server {

// One player's report on another, as the game sent it; open until staff close it.
struct ReportRow {
    std::int64_t id = 0;
    std::string reporter;
    std::string target;
    std::string reason;
    std::string message;
    double at = 0;
    std::optional<double> closed_at;
    std::string closed_note;
};

// Player reports, kept until an operator closes them (`kelvaro-server admin reports`).
class ReportStore {
  public:
    explicit ReportStore(Database& db) : db_(db) {}

    // The new report's id; none while the reporter's earlier report on the same player is
    // still open (one open report per pair, so a held button or a script cannot flood).
    std::optional<std::int64_t> add(std::int64_t reporter_id, std::int64_t target_id,
                                    const std::string& reason, const std::string& message,
                                    double now);
    // Oldest first; the open ones only unless `closed_too`.
    std::vector<ReportRow> list(bool closed_too, int limit);
    // False when there is no such open report.
    bool close(std::int64_t id, const std::string& note, double now);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
