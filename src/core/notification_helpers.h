#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/game_types.h"
#include "platform/mutex.h"

namespace kelvaro {

inline constexpr std::size_t MAX_NOTIFICATIONS = 5;
inline constexpr double NOTIFICATION_MAX_AGE = 5.0;

// One toast. `time` is seconds since the epoch; an entry without one counts as new.
struct NotificationEntry {
    std::string text;
    std::optional<double> time;
    Rgb color{255, 255, 255};
    friend bool operator==(const NotificationEntry&, const NotificationEntry&) = default;
};

using NotificationList = std::vector<NotificationEntry>;

// Appends, then drops from the front until at most `max_items` remain.
NotificationList add_notification_entry(NotificationList queue, std::string text, Rgb color,
                                        std::optional<double> timestamp,
                                        std::size_t max_items = MAX_NOTIFICATIONS);

// {live, expired}: live entries have now - time <= max_age (or no time at all).
std::pair<NotificationList, NotificationList> prune_notifications(
    NotificationList queue, double now, double max_age = NOTIFICATION_MAX_AGE);

// The shared toast queue. Match threads append while the main thread prunes and replaces it
// when drawing; the lock is held only for the append or the prune-and-replace.
class NotificationQueue {
  public:
    void add(std::string text, Rgb color, double now);
    // Drops the expired entries and returns the live ones, oldest first.
    NotificationList prune(double now, double max_age = NOTIFICATION_MAX_AGE);
    NotificationList snapshot() const;

  private:
    mutable Mutex mutex_;
    NotificationList notifications_ GUARDED_BY(mutex_);
};

}  // namespace kelvaro
