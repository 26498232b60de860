#pragma once

#include <string>

#include "platform/json_store.h"

namespace kelvaro {

class Client;

inline constexpr std::uint32_t REPORT_COLOR_BULLYING = 0xFF4444;
inline constexpr std::uint32_t REPORT_COLOR_OTHER = 0xFF8800;

// The chat-webhook body of one report: {"embeds": [embed]} with the title, colour, the four
// fields and the footer. `reporter` empty means "Unknown"; `now` is seconds since the epoch.
Json build_report_body(const std::string& target, const std::string& reporter,
                       const std::string& reason, double now);

// "%Y-%m-%d %H:%M UTC" of `epoch_seconds`.
std::string report_time_text(double epoch_seconds);

// Sends the report to the backend ("report_player", which keeps it for staff) and, when one
// is configured, a copy to the report webhook, on a background thread; `report_modal_message`
// says "Sending report..." now, and it and the Friends screen's status line say the backend's
// answer when it comes. The webhook's address is a secret: it never reaches a log line or a
// message.
void report_player(Client& client, const std::string& target, const std::string& reason);

}  // namespace kelvaro
