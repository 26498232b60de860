/*
 * Keeps the play screen's chat list, frame times and chest sprites, trimming or filling each as it
 * is used.
 */
#include "ui/play_screen_state.h"

#include <utility>

#include "ui/power_up_sprite.h"

namespace kelvaro {

void ChatLog::push(ChatMessage message) {
    messages_.with([&message](std::vector<ChatMessage>& list) {
        list.push_back(std::move(message));
        if (list.size() > MAX_CHAT_MESSAGES) {
            list.erase(list.begin(),
                       list.begin() + static_cast<std::ptrdiff_t>(list.size() - MAX_CHAT_MESSAGES));
        }
    });
}

std::vector<ChatMessage> ChatLog::snapshot() const {
    return messages_.get();
}

void ChatLog::clear() {
    messages_.set({});
}

void FpsMeter::frame(std::int64_t now_ms) {
    frames_.push_back(now_ms);
    // A stamp exactly 1000 ms old is dropped too.
    while (!frames_.empty() && frames_.front() <= now_ms - 1000) {
        frames_.pop_front();
    }
}

int FpsMeter::fps() const {
    if (frames_.size() < 2) {
        return 0;
    }
    const double span = static_cast<double>(frames_.back() - frames_.front());
    if (span <= 0.0) {
        return 0;
    }
    // The stamps bound one interval fewer than their count: 50 stamps 20 ms apart span 980 ms, and
    // 49 * 1000 / 980 gives 50.
    return static_cast<int>((static_cast<double>(frames_.size()) - 1.0) * 1000.0 / span);
}

SDL_Surface* power_up_chest(PlayScreenState& state, std::string_view type) {
    auto it = state.power_up_sprites.find(type);
    if (it == state.power_up_sprites.end()) {
        it = state.power_up_sprites.emplace(std::string(type), create_power_up_sprite(type)).first;
    }
    // The map keeps ownership; the caller only borrows the pointer.
    return it->second.get();
}

}  // namespace kelvaro
