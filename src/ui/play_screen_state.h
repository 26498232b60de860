#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "platform/guarded.h"
#include "ui/gameplay_visuals.h"

namespace kelvaro {

inline constexpr std::size_t MAX_CHAT_MESSAGES = 50;

// One pushed chat line. `_ts` is the tick (ms) it arrived; absent counts as brand new.
struct ChatMessage {
    std::optional<std::string> username;
    std::optional<std::string> message;
    std::string rank;
    std::optional<std::int64_t> _ts;
};

// The chat record list the push listener appends to and the play screen reads. Only the
// last MAX_CHAT_MESSAGES are kept.
class ChatLog {
  public:
    void push(ChatMessage message);
    std::vector<ChatMessage> snapshot() const;
    void clear();

  private:
    Guarded<std::vector<ChatMessage>> messages_;
};

// The frame rate shown in the readout: frames per second over the last second of passes.
class FpsMeter {
  public:
    void frame(std::int64_t now_ms);
    int fps() const;

  private:
    std::deque<std::int64_t> frames_;
};

// What the play screen reads besides the run itself, and the little it keeps of its own.
struct PlayScreenState {
    BackgroundCache background_cache;
    ChatLog chat_messages;
    // The chat box's scroll offset among the visible messages (0 = oldest shown first).
    int _chat_scroll = 0;
    // The chat and command lines being typed (the event routing writes them).
    std::string chat_input;
    std::string command_text;
    FpsMeter fps;
    // The main-loop pass last counted: the loop may draw the play screen twice in a pass.
    std::int64_t fps_counted_pass = -1;
    // The wave counters a backend-relayed match pushes.
    std::atomic<int> backend_wave{1};
    std::atomic<int> backend_enemies_alive{0};
    std::atomic<int> backend_enemies_target{0};
    // The match's shared score and level, which the HUD shows in a server-run match.
    std::atomic<int> backend_score{0};
    std::atomic<int> backend_level{1};
    // A chest per power-up type, made on first sight; scaled figures by (source, size).
    std::map<std::string, gfx::SurfacePtr, std::less<>> power_up_sprites;
    // (source, size) -> {source kept alive, scaled copy}.
    std::map<std::pair<const SDL_Surface*, int>, std::pair<gfx::SurfacePtr, gfx::SurfacePtr>>
        scaled_sprites;
    std::map<std::string, gfx::SurfacePtr, std::less<>> scaled_hats;
    // A server-run match's field, drawn at its own size and then fitted into the window.
    gfx::SurfacePtr field_surface;
};

// The chest sprite of a power-up type, made once per type.
SDL_Surface* power_up_chest(PlayScreenState& state, std::string_view type);

}  // namespace kelvaro
