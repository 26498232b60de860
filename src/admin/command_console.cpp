/*
 * Splits a typed line into words, checks once whether the sender may moderate, then picks the
 * command by its first word and the number of words. Ban, unban, rank and level go to the backend
 * through blocking requests that print their own line; a short outcome line is added here after
 * each. The other commands send no moderation request.
 */
#include "admin/command_console.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "admin/console_lines.h"
#include "admin/moderation_requests.h"
#include "admin/runtime_kick.h"
#include "admin/staff_ranks.h"
#include "admin/staff_state.h"
#include "core/app_shell.h"
#include "core/client.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// Runs of whitespace count as one gap and give no empty words, so a blank line yields an empty
// list.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// Puts free text back together with single spaces, so wider gaps typed in a ban reason are lost.
// Gives an empty text when `first` is past the last word.
std::string join_from(const std::vector<std::string>& words, std::size_t first) {
    std::string out;
    for (std::size_t i = first; i < words.size(); ++i) {
        out += (out.empty() ? "" : " ") + words[i];
    }
    return out;
}

// A whole decimal number with an optional sign.
std::optional<std::int64_t> whole_number(const std::string& word) {
    std::string_view digits = word;
    // std::from_chars takes a minus but no plus, so one plus is removed by hand. "+7" reads as 7,
    // while "+-7" is refused here, as it would otherwise pass as -7.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up the whole word: "12a" stops at the "a" and is refused, and a value
    // too large for 64 bits is refused through `ec`.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Needs at least two words, which handle_command checks before the call.
void ban_command(Client& client, const std::string& sender, const std::vector<std::string>& words) {
    const std::string& target = words[1];
    const std::string reason = words.size() > 2 ? join_from(words, 2) : "No reason";
    if (ban_player_api(client, sender, target, reason)) {
        console_line(client, target + " banned.");
        // The kick follows only a ban the backend accepted, so a refused ban leaves the player in
        // the game.
        kick_player_runtime(client, target, "Banned");
    } else {
        console_line(client, "Failed to ban player.");
    }
}

void level_command(Client& client, const std::string& sender,
                   const std::vector<std::string>& words) {
    // Parsed before the request, so a word such as "ten" never reaches the backend.
    const auto level = whole_number(words[2]);
    if (!level) {
        console_line(client, "Invalid number.");
        return;
    }
    console_line(client, set_level_api(client, sender, words[1], *level)
                             ? "Level updated."
                             : "Failed to update level.");
}

void shutdown_command(Client& client) {
    console_line(client, "Shutting down...");
    // Progress is saved before the exit is requested, so the save does not depend on what still
    // runs during the exit.
    client.shell.online->save_progress();
    request_exit(client);
}

}  // namespace

void handle_command(Client& client, const std::string& text) {
    const std::vector<std::string> words = split_words(text);
    if (words.empty()) {
        return;
    }
    // Only the command word is lowered: "/BAN Rook" runs as "/ban", but the target stays "Rook".
    const std::string command = ascii_lowercase(words[0]);
    const std::string sender = client.backend.nickname.get();
    // Stands ahead of the whole chain below, so local commands such as "/lang" need the right too,
    // and an unknown command from someone without it is also answered with the denial.
    if (!may_use_moderation_commands(client.deployment, sender, client.online.account_rank())) {
        console_line(client, "Permission denied.");
        return;
    }
    // The command itself is counted: "/rank" needs 3 words, itself, the name and the rank.
    const std::size_t count = words.size();
    if (command == "/ban" && count >= 2) {
        ban_command(client, sender, words);
    } else if (command == "/unban" && count == 2) {
        console_line(client, unban_player_api(client, sender, words[1])
                                 ? "Unbanned."
                                 : "Failed to unban player.");
    } else if (command == "/rank" && count == 3) {
        console_line(client, set_rank_api(client, sender, words[1], words[2])
                                 ? "Rank updated."
                                 : "Failed to update rank.");
    } else if (command == "/level" && count == 3) {
        level_command(client, sender, words);
    } else if (command == "/xp" && count == 3) {
        console_line(client, "XP management is handled by the backend.");
    } else if (command == "/friend" && count >= 4) {
        console_line(client, "Friend management is handled by the backend.");
    } else if (command == "/lang" && count == 2) {
        client.staff->language = words[1];
        console_line(client, "Language set.");
    } else if (command == "/shutdown") {
        shutdown_command(client);
    }
}

}  // namespace kelvaro
