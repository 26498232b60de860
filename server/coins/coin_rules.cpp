/*
 * Turns the text of a coin request into typed purchases and earnings, and a quest into the goal
 * the server can check, without touching storage. Each parser returns null for input it does not
 * recognise, and the callers turn that null into a refusal.
 */
#include "server/coins/coin_rules.h"

#include "services/wave_rules.h"

namespace kelvaro::server {

namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<Purchase> parse_purchase(std::string_view item) {
    if (starts_with(item, "weapon:")) {
        const auto weapon = item.substr(7);
        // A key without a price falls through to the final null, the same answer as an unknown
        // prefix.
        if (const auto price = weapon_price(weapon)) {
            return Purchase{PurchaseKind::Weapon, std::string(weapon), *price};
        }
    } else if (starts_with(item, "ammo:")) {
        const auto weapon = item.substr(5);
        if (const auto price = ammo_pack_price(weapon)) {
            return Purchase{PurchaseKind::Ammo, std::string(weapon), *price};
        }
    }
    return std::nullopt;
}

std::optional<Earning> parse_earning(std::string_view reason) {
    if (reason == "kills") {
        return Earning{EarningKind::Kills, {}, 0};
    }
    if (starts_with(reason, "wave:")) {
        const auto digits = reason.substr(5);
        // Digits only and at most six of them, so stoll can neither throw nor overflow: "wave:12"
        // gives 12, while "wave:-1" and "wave:1000000" give null.
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        return Earning{EarningKind::Wave, {}, std::stoll(std::string(digits))};
    }
    if (starts_with(reason, "code:") && reason.size() > 5) {
        return Earning{EarningKind::Code, std::string(reason.substr(5)), 0};
    }
    if (starts_with(reason, "quest:") && reason.size() > 6) {
        return Earning{EarningKind::Quest, std::string(reason.substr(6)), 0};
    }
    return std::nullopt;
}

std::optional<QuestEvidence> quest_evidence(const QuestDefinition& quest) {
    const auto target = static_cast<std::int64_t>(quest.target);
    if (quest.event == "session_ended") {
        return QuestEvidence{QuestEvidence::Kind::EndedRuns, target};
    }
    if (quest.event == "wave_reached") {
        return QuestEvidence{QuestEvidence::Kind::ReachedWave, target};
    }
    return std::nullopt;
}

}  // namespace kelvaro::server
