/*
 * Holds one message and its countdown as a pair that changes under a single lock. A text set by
 * show lasts for the given number of ticks, unless a newer one or clear ends it sooner.
 */
#include "core/announcement_banner.h"

#include <utility>

namespace kelvaro {

void AnnouncementBanner::show(std::string text, int frames) {
    MutexLock lock(mutex_);
    state_.announcement_message = std::move(text);
    state_.announcement_timer = frames;
}

void AnnouncementBanner::tick() {
    MutexLock lock(mutex_);
    // A text shown with 0 frames or fewer is not counted down and stays until show or clear.
    if (state_.announcement_timer > 0) {
        state_.announcement_timer -= 1;
        if (state_.announcement_timer == 0) {
            state_.announcement_message.clear();
        }
    }
}

void AnnouncementBanner::clear() {
    MutexLock lock(mutex_);
    state_ = View{};
}

AnnouncementBanner::View AnnouncementBanner::view() const {
    MutexLock lock(mutex_);
    return state_;
}

// This and timer() take separate snapshots; use view() when text and timer must match.
std::string AnnouncementBanner::message() const {
    return view().announcement_message;
}

int AnnouncementBanner::timer() const {
    return view().announcement_timer;
}

}  // namespace kelvaro
