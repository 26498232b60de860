/*
 * Saves players' progress, opens and closes their game sessions, and records game events. Each
 * handler settles who is calling before it acts, and takes the player's id from the session, not
 * from a payload field. Malformed fields are thrown as PayloadError, while refusals by the game's
 * rules are returned as error replies. A progress save is built up in one ProgressUpdate, judged
 * by the score bound, corrected by the summer coin settlement, and only then written.
 */
#include "server/progress/progress_handlers.h"

#include <array>
#include <memory>

#include "platform/text.h"
#include "server/accounts/session_check.h"
#include "server/moderation/staff_level.h"
#include "server/progress/score_bound.h"
#include "server/rate_limiter.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr std::array<const char*, 5> PLAYER_COLORS{"blue", "red", "yellow", "purple", "orange"};

bool known_color(const std::string& color) {
    for (const char* known : PLAYER_COLORS) {
        if (color == known) {
            return true;
        }
    }
    return false;
}

// A missing or null field gives `fallback`. Repeats are dropped with the first kept, but they
// count towards the limit: ["a","b","a"] counts as three items and returns ["a","b"].
Json text_list(const Json& payload, const char* key, std::size_t max_items, std::size_t max_chars,
               const Json& fallback) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_array() || it->size() > max_items) {
        throw PayloadError(std::string(key) + " must be a list of at most " +
                           std::to_string(max_items) + " names");
    }
    Json out = Json::array();
    for (const auto& item : *it) {
        // The type test must come first, because get_ref throws its own error on a value that is
        // not a string. The length is measured in UTF-8 characters, not bytes.
        if (!item.is_string() || item.get_ref<const std::string&>().empty() ||
            utf8_length(item.get_ref<const std::string&>()) > max_chars) {
            throw PayloadError(std::string(key) + " must hold names");
        }
        if (std::find(out.begin(), out.end(), item) == out.end()) {
            out.push_back(item);
        }
    }
    return out;
}

// The progress form. The staff form (a `target` and a `level` with the acting member's auth
// pair) has its own rules (moderation/staff_level). Coins and weapons are left alone: the coin
// API is their only writer.
Json player_update(ServerServices& services, const Json& payload) {
    // Runs before the session check because the staff form proves its sender in another way. Any
    // reply, a refusal included, ends the update here, so a payload with a target is never saved
    // as the sender's own progress.
    if (auto staff_reply = staff_level_change(services, payload)) {
        return *staff_reply;
    }
    const auto player_id = require_session(services, payload);
    const auto player = services.players.find_by_id(player_id);
    if (!player) {
        return error_reply("Player not found");
    }
    ProgressUpdate progress;
    // The account keeps its best: a run's save never lowers the total score or the level.
    progress.score =
        std::max(player->score, optional_integer(payload, "score", player->score, 0, SCORE_MAX));
    progress.level =
        std::max(player->level, optional_integer(payload, "level", player->level, 1, LEVEL_MAX));
    progress.color = optional_text(payload, "color", 16, player->color);
    if (!known_color(progress.color)) {
        throw PayloadError("unknown color " + progress.color);
    }
    // Unlike the score, this may be lower than the stored balance. It is only what the client
    // claims; the settlement further down decides what is written.
    progress.summer_coins =
        optional_integer(payload, "summer_coins", player->summer_coins, 0, SCORE_MAX);
    progress.owned_hats =
        text_list(payload, "owned_hats", HATS_MAX, HAT_ID_MAX, player->owned_hats);
    if (payload.contains("owned_weapons")) {
        (void)text_list(payload, "owned_weapons", 16, 32, Json::array());  // shape check only
    }
    // Three cases: an absent field keeps the stored hat, null takes the hat off, and a name puts
    // that hat on if it is owned.
    progress.equipped_hat = player->equipped_hat;
    if (const auto hat = payload.find("equipped_hat"); hat != payload.end()) {
        if (hat->is_null()) {
            progress.equipped_hat.reset();
        } else {
            const std::string id = require_text(payload, "equipped_hat", HAT_ID_MAX);
            // Looks in the list sent with this update, not the stored one, so a hat can be gained
            // and worn in the same save. This is why `owned_hats` must be filled in before this
            // point.
            if (std::find(progress.owned_hats.begin(), progress.owned_hats.end(), Json(id)) ==
                progress.owned_hats.end()) {
                throw PayloadError("equipped_hat must be one of owned_hats");
            }
            progress.equipped_hat = id;
        }
    }
    // Judged ahead of the settlement, so a save refused for its score never reaches the summer
    // coins.
    if (const auto refusal = check_score_bound(services, *player, progress)) {
        return error_reply(*refusal);
    }
    const SummerVerdict summer = services.summer.settle_update(
        player_id, progress.summer_coins, progress.owned_hats, services.clock.epoch_seconds());
    if (!summer.ok) {
        return error_reply(summer.refusal);
    }
    // The settled hats and balance replace the claimed ones before the write; skipping either line
    // would store the client's own figures.
    progress.owned_hats = summer.owned_hats;
    progress.summer_coins = summer.summer_coins;
    services.players.update_progress(player_id, progress);
    // The balance written comes back: below the update's when the credits did not cover it.
    return ok_reply({{"msg", "Progress saved"},
                     {"summer_coins", summer.summer_coins},
                     {"summer_coins_corrected", summer.clamped}});
}

Json session_start(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const std::string map = require_text(payload, "map", MAP_NAME_MAX);
    Json events = Json::object();
    // Missing or null events are kept as an empty object, so the stored text is then "{}".
    if (const auto it = payload.find("events"); it != payload.end() && !it->is_null()) {
        if (!it->is_object() || !json_depth_within(*it, 4)) {
            throw PayloadError("events must be an object of event values");
        }
        events = *it;
    }
    // Writes compact text and replaces invalid UTF-8 instead of throwing. The size limit is
    // applied to this text, since it is what gets stored, not to the payload as it arrived.
    std::string events_text = events.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (events_text.size() > SESSION_EVENTS_MAX_BYTES) {
        throw PayloadError("events are too large");
    }
    const auto id =
        services.game_sessions.start(player_id, map, events_text, services.clock.epoch_seconds());
    // The id is given twice, at the top level and under `data`, so a client can read it from
    // either place.
    return ok_reply({{"session_id", id}, {"data", {{"session_id", id}}}});
}

std::int64_t session_id_of(const Json& payload) {
    const auto it = payload.find("session_id");
    if (it != payload.end() && it->is_string()) {
        // Accept the id as text as well; only whole numbers name a session.
        const auto& text = it->get_ref<const std::string&>();
        // Eighteen digits reach at most 999999999999999999, which fits in 64 bits, so stoll cannot
        // overflow. The digit test also rules out signs, spaces and fractions: "-5" and "1.5" are
        // refused.
        if (!text.empty() && text.size() <= 18 &&
            text.find_first_not_of("0123456789") == std::string::npos) {
            return std::stoll(text);
        }
        throw PayloadError("session_id must be a whole number");
    }
    // The fallback 0 lies below the lowest id accepted, 1, so it can stand for a missing field.
    const auto id = optional_integer(payload, "session_id", 0, 1, INT64_MAX);
    if (id == 0) {
        throw PayloadError("session_id is required");
    }
    return id;
}

Json session_end(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const auto session_id = session_id_of(payload);
    SessionFigures figures;
    // Figures left out of the payload take the lowest value of their range: 0 for the score and
    // the counts, 1 for the level.
    figures.final_score = optional_integer(payload, "final_score", 0, 0, SCORE_MAX);
    figures.final_level = optional_integer(payload, "final_level", 1, 1, LEVEL_MAX);
    figures.enemies_killed = optional_integer(payload, "enemies_killed", 0, 0, SCORE_MAX);
    figures.powerups_collected = optional_integer(payload, "powerups_collected", 0, 0, SCORE_MAX);
    // The player's id goes in beside the session's, so the store is told who is ending it. A false
    // result covers both an unknown session and one already ended.
    if (!services.game_sessions.end(session_id, player_id, figures,
                                    services.clock.epoch_seconds())) {
        return error_reply("Unknown or finished game session");
    }
    return ok_reply({{"msg", "Game session ended"}});
}

Json game_event(ServerServices& services, RateLimiter& limit, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const std::string event = require_text(payload, "event", GAME_EVENT_NAME_MAX);
    const std::string message = optional_text(payload, "message", GAME_EVENT_MESSAGE_MAX);
    // One reading of the clock serves both the limiter and the record.
    const double now = services.clock.epoch_seconds();
    // Counted per player, not per connection, so reconnecting does not bring a fresh allowance. An
    // event refused here is neither recorded nor forwarded.
    if (!limit.allow(std::to_string(player_id), now)) {
        return error_reply("Too many game events; try again in a few seconds");
    }
    const auto player = services.players.find_by_id(player_id);
    services.events.record_game_event(player_id, event, message, now);
    // The event is already recorded by now, so it is kept whether or not a webhook is set up. An
    // empty `parse` list tells Discord to resolve no mentions in the text, and a player who was
    // not found is sent with an empty name.
    if (services.webhook.enabled()) {
        // The text is the player's: it must not be able to ping a whole Discord channel.
        services.webhook.enqueue({{"content", message},
                                  {"username", player ? player->username : ""},
                                  {"event", event},
                                  {"allowed_mentions", {{"parse", Json::array()}}}});
    }
    return ok_reply();
}

}  // namespace

void add_progress_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    // Wraps a handler that needs only the services and the payload. The inner lambda copies the
    // function pointer, because `fn` is gone once `bind` returns.
    auto bind = [&services](Json (*fn)(ServerServices&, const Json&)) {
        return [&services, fn](const RpcContext&, const Json& payload) {
            return fn(services, payload);
        };
    };
    dispatcher.add("player_update", bind(player_update));
    dispatcher.add("session_start", bind(session_start));
    dispatcher.add("session_end", bind(session_end));
    // Bound by hand because it takes a limiter as well. The limiter is made once, at registration,
    // and held by a shared pointer, so copies of the handler draw on the same allowances.
    dispatcher.add("game_event", [&services, limit = std::make_shared<RateLimiter>(RateRule{
                                                 GAME_EVENT_BURST, GAME_EVENT_SECONDS_PER_EVENT})](
                                     const RpcContext&, const Json& payload) {
        return game_event(services, *limit, payload);
    });
}

}  // namespace kelvaro::server
