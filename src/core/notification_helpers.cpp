/*
 * Keeps a short, bounded list of timed messages, oldest first. Free functions take a list by value
 * and return the changed one; the queue class moves its list through them under its lock, so other
 * threads never see the moved-from state.
 */
#include "core/notification_helpers.h"

namespace kelvaro {

NotificationList add_notification_entry(NotificationList queue, std::string text, Rgb color,
                                        std::optional<double> timestamp, std::size_t max_items) {
    queue.push_back(NotificationEntry{std::move(text), timestamp, color});
    // Trimming after the append keeps the newest entry: six entries with a limit of five lose the
    // first.
    if (queue.size() > max_items) {
        queue.erase(queue.begin(),
                    queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - max_items));
    }
    return queue;
}

std::pair<NotificationList, NotificationList> prune_notifications(NotificationList queue,
                                                                  double now, double max_age) {
    std::pair<NotificationList, NotificationList> result;
    for (auto& entry : queue) {
        // An age exactly equal to `max_age` is still live, and both lists keep the original order.
        const bool live = !entry.time.has_value() || now - *entry.time <= max_age;
        (live ? result.first : result.second).push_back(std::move(entry));
    }
    return result;
}

void NotificationQueue::add(std::string text, Rgb color, double now) {
    MutexLock lock(mutex_);
    notifications_ = add_notification_entry(std::move(notifications_), std::move(text), color, now);
}

NotificationList NotificationQueue::prune(double now, double max_age) {
    MutexLock lock(mutex_);
    auto [live, expired] = prune_notifications(std::move(notifications_), now, max_age);
    // The stored list is a copy, so the caller can draw from the returned one without the lock.
    notifications_ = live;
    return live;
}

NotificationList NotificationQueue::snapshot() const {
    MutexLock lock(mutex_);
    return notifications_;
}

}  // namespace kelvaro
