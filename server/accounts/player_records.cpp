/*
 * Builds the JSON views of a stored player row: a full one for the player who logs in, with token,
 * coins and ban details, and a reduced one for others. Fields are copied by name, so a new column
 * in the row stays out of both until it is added here.
 */
#include "server/accounts/player_records.h"

#include "server/storage/time_text.h"

namespace kelvaro::server {

// Null also stands for a player who is not banned, even if an old expiry is still in the row.
// Readers need `banned` to tell that from a permanent ban.
Json ban_expiry_json(const PlayerRow& player) {
    if (!player.banned || !player.ban_expires) {
        return nullptr;
    }
    return format_utc_time(*player.ban_expires);
}

Json player_record_json(const PlayerRow& player, const std::string& token) {
    Json record = Json::object();
    record["username"] = player.username;
    record["token"] = token;
    record["rank"] = player.rank;
    record["color"] = player.color;
    record["level"] = player.level;
    record["xp"] = player.xp;
    record["score"] = player.score;
    record["coins"] = player.coins;
    record["owned_weapons"] = player.owned_weapons;
    record["summer_coins"] = player.summer_coins;
    record["owned_hats"] = player.owned_hats;
    // Without a hat the key stays in the record with a null value. Both branches are Json because
    // the conditional needs one common type.
    record["equipped_hat"] = player.equipped_hat ? Json(*player.equipped_hat) : Json(nullptr);
    record["banned"] = player.banned;
    record["ban_reason"] = player.ban_reason;
    record["ban_admin"] = player.ban_admin;
    record["ban_expires"] = ban_expiry_json(player);
    record["about"] = player.about;
    return record;
}

Json public_player_json(const PlayerRow& player) {
    Json record = Json::object();
    record["username"] = player.username;
    record["rank"] = player.rank;
    record["level"] = player.level;
    record["xp"] = player.xp;
    record["score"] = player.score;
    record["color"] = player.color;
    record["about"] = player.about;
    return record;
}

}  // namespace kelvaro::server
