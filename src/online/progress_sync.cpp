/*
 * Keeps the player's progress in the local account file and on the backend, and opens and closes
 * the backend's game sessions. A save builds one record under the world lock, writes it to the
 * file, and only then, if the online session is usable, sends part of it to the backend. The reply
 * may carry a lower summer coin balance, which goes into the game and the file. Starting a session
 * yields an id as text, which the caller keeps and hands back when the run ends.
 */
#include "online/progress_sync.h"

#include <iostream>
#include <mutex>
#include <stdexcept>

#include "backend/ws_request.h"
#include "core/client.h"
#include "net/net_error.h"
#include "online/login_service.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

std::filesystem::path account_file(const Client& client) {
    return client.online.working_dir.empty() ? std::filesystem::path(ACCOUNT_FILE)
                                             : client.online.working_dir / ACCOUNT_FILE;
}

// Summer coins above what the backend saw earned are cut down to its figure (a lost kill
// report, another machine's claim): the game takes that balance, here and in its file.
void take_corrected_summer_coins(Client& client, const Json& reply) {
    // Needs both the flag and a whole number: 12.0 or "12" is ignored. With 50 coins in the game,
    // a reply with the flag set and a balance of 30 leaves 30 in the game and in the config.
    const auto corrected = reply.find("summer_coins");
    if (!reply.value("summer_coins_corrected", false) || corrected == reply.end() ||
        !corrected->is_number_integer()) {
        return;
    }
    const auto balance = corrected->get<std::int64_t>();
    {
        // The lock covers only the live value and is released before the file is written, so match
        // threads do not wait for the disk.
        MutexLock lock(client.game.world.mutex);
        client.game.wave.summer_coins = balance;
    }
    log_warning("Summer coins corrected by the backend to " + std::to_string(balance));
    client.config["progress"]["summer_coins"] = balance;
    try {
        // `save_progress` has already written the file with the old balance, so it is written a
        // second time.
        save_json(account_file(client), client.config);
    } catch (const std::exception& error) {
        log_exception("Failed to save progress", error);
    }
}

}  // namespace

bool online_session_usable(const Client& client) {
    // Being logged in is not enough, because the requests below carry the token and an empty one
    // would identify nobody.
    return client.online.addresses.enabled && client.backend.backend_available &&
           client.backend.logged_in() && !client.online.token().empty();
}

// Takes no lock itself: a caller must hold the world mutex while a match may be running, as
// `save_progress` does.
Json progress_record(const Client& client) {
    // Starting from an object makes an empty reserve {} in the file instead of null.
    Json ammo = Json::object();
    for (const auto& [weapon, reserve] : client.game.weapons.ammo_reserve) {
        ammo[weapon] = reserve;
    }
    const HatWardrobe& hats = client.hats;
    // The "equipped_hat" key is present even without a hat, as null, so `save_progress` can read
    // it from the record without a check.
    return Json{{"score", client.game.wave.score},
                {"level", client.game.wave.level},
                {"coins", client.online.coins.coins()},
                {"owned_weapons", client.game.weapons.owned_weapons},
                {"ammo_reserve", ammo},
                {"summer_coins", client.game.wave.summer_coins},
                {"owned_hats", hats.owned_hats},
                {"equipped_hat", hats.equipped_hat ? Json(*hats.equipped_hat) : Json(nullptr)},
                {"last_summer_login", hats.last_summer_login}};
}

void save_progress(Client& client) {
    const std::string nickname = client.backend.nickname.get();
    if (!client.config.is_object()) {
        client.config = Json::object();
    }
    // With nobody logged in, the nickname already in the config is kept.
    if (!nickname.empty()) {
        client.config["nickname"] = nickname;
    }
    client.config["color"] = client.game.current_color;
    {
        // A match's threads write the score and level under the world lock.
        MutexLock lock(client.game.world.mutex);
        client.config["progress"] = progress_record(client);
    }
    try {
        save_json(account_file(client), client.config);
    } catch (const std::exception& error) {
        // The file keeps its last good content; the backend copy below still goes out.
        log_exception("Failed to save progress", error);
    }
    if (!online_session_usable(client)) {
        return;
    }
    // The payload is filled from the record just written, not from the live game, so file and
    // backend get the same score even if the match goes on. Coins and ammo reserves are in the
    // record but not in this payload.
    const Json& progress = client.config["progress"];
    Json payload = player_auth_payload(client);
    payload["score"] = progress["score"];
    payload["level"] = progress["level"];
    payload["color"] = client.game.current_color;
    payload["owned_weapons"] = progress["owned_weapons"];
    payload["summer_coins"] = progress["summer_coins"];
    payload["owned_hats"] = progress["owned_hats"];
    payload["equipped_hat"] = progress["equipped_hat"];
    try {
        const auto reply = ws_request(client.online.addresses, "player_update", payload, 5.0);
        // The backend refuses an update it cannot believe (a score no run allows, a hat the
        // coins cannot pay for); the local progress stands, and the next login takes the
        // backend's record.
        if (reply && reply->is_object() && reply->value("status", "") != "ok") {
            log_warning("Progress not saved on the backend: " +
                        reply->value("msg", std::string("refused")));
        } else if (reply && reply->is_object()) {
            take_corrected_summer_coins(client, *reply);
        }
    } catch (const NetError& error) {
        log_exception("Failed to sync progress (WS)", error);
    } catch (const std::exception& error) {
        log_exception("Failed to sync progress", error);
    }
}

// Nullopt means that no usable online session exists and nothing was sent. Once the request goes
// out, a missing reply, a refusal or a missing id throws instead, so callers must handle both
// outcomes.
std::optional<std::string> start_game_session(Client& client, const std::string& map,
                                              const Json& events) {
    if (!online_session_usable(client)) {
        return std::nullopt;
    }
    Json payload = player_auth_payload(client);
    payload["map"] = map;
    payload["events"] = events.is_object() ? events : Json::object();
    const auto reply = ws_request(client.online.addresses, "session_start", payload, 5.0);
    if (!reply || !reply->is_object()) {
        throw std::runtime_error("no reply to session_start");
    }
    if (reply->value("status", "") != "ok") {
        throw std::runtime_error(reply->value("msg", std::string("session_start refused")));
    }
    // The id may stand at the top level or inside "data", and the top level wins even when it is
    // null: {"session_id": null, "data": {"session_id": 7}} ends in the throw below.
    const Json* id = nullptr;
    if (reply->contains("session_id")) {
        id = &(*reply)["session_id"];
    } else if (reply->contains("data") && (*reply)["data"].is_object() &&
               (*reply)["data"].contains("session_id")) {
        id = &(*reply)["data"]["session_id"];
    }
    if (id == nullptr || id->is_null()) {
        throw std::runtime_error(reply->value("msg", std::string("no session id")));
    }
    // A text id is returned without quotes, and a number such as 42 becomes "42";
    // `end_game_session` turns that back into a number.
    return id->is_string() ? id->get<std::string>() : id->dump();
}

bool end_game_session(Client& client, const std::string& session_id, std::int64_t score,
                      int level) {
    if (!online_session_usable(client) || session_id.empty()) {
        return false;
    }
    Json payload = player_auth_payload(client);
    // The id goes back in the form the backend gave it.
    try {
        // A number is sent only if it prints back to the same text: "42" goes as 42, while "007"
        // gives 7 and "12ab" gives 12, so both stay strings. Text without leading digits, or a
        // value too large for long long, throws and is sent as a string too.
        payload["session_id"] = std::stoll(session_id);
        if (std::to_string(payload["session_id"].get<long long>()) != session_id) {
            payload["session_id"] = session_id;
        }
    } catch (const std::exception&) {
        payload["session_id"] = session_id;
    }
    payload["final_score"] = score;
    payload["final_level"] = level;
    // The kill figure is derived from the score by integer division, so 95 gives 9.
    payload["enemies_killed"] = score / 10;
    payload["powerups_collected"] = 0;
    try {
        const auto reply = ws_request(client.online.addresses, "session_end", payload, 5.0);
        if (reply && reply->is_object() && reply->value("status", "") == "ok") {
            std::cout << "Game session ended on backend" << std::endl;
        }
    } catch (const std::exception& error) {
        log_exception("Failed to end backend session", error);
    }
    // True says that the request was attempted, not that it was accepted: a refusal or an
    // exception also ends here. False is returned only when nothing was sent.
    return true;
}

}  // namespace kelvaro
