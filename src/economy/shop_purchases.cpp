/*
 * Decides what the player may buy in the Shop and carries the purchases out. Each buy function
 * repeats its can_buy check, takes the price, adds the item and then saves, so a refused purchase
 * changes no belongings. Weapons and ammo are paid from the online coins, hats from the summer
 * coins.
 */
#include "economy/shop_purchases.h"

#include <algorithm>

#include "core/client.h"
#include "core/weapons.h"

namespace kelvaro {

namespace {

void save_progress(Client& client) {
    client.shell.online->save_progress();
}

}  // namespace

bool weapon_owned(const Client& client, std::string_view weapon_key) {
    return owns_weapon(client.game.weapons, weapon_key);
}

bool can_buy_weapon(const Client& client, const ShopItem& item) {
    return !weapon_owned(client, item.weapon_key) && client.online.coins.coins() >= item.price;
}

// Ammo is sold only for a weapon already owned, the reverse of can_buy_weapon.
bool can_buy_ammo(const Client& client, const ShopItem& item) {
    return weapon_owned(client, item.weapon_key) && client.online.coins.coins() >= item.price;
}

bool hat_owned(const Client& client, std::string_view hat_id) {
    const auto& hats = client.hats.owned_hats;
    return std::find(hats.begin(), hats.end(), hat_id) != hats.end();
}

bool hat_equipped(const Client& client, std::string_view hat_id) {
    return client.hats.equipped_hat && *client.hats.equipped_hat == hat_id;
}

bool can_buy_hat(const Client& client, const HatItem& hat) {
    return !hat_owned(client, hat.id) && client.game.wave.summer_coins >= hat.price;
}

void buy_weapon(Client& client, const ShopItem& item) {
    if (can_buy_weapon(client, item)) {
        const std::string key(item.weapon_key);
        // The weapon is added only if the spending succeeds; the check above does not take any
        // coins.
        if (client.online.coins.spend_coins(item.price, "weapon:" + key)) {
            client.game.weapons.owned_weapons.push_back(key);
            save_progress(client);
        }
    }
    // Clicks are blocked after a refused purchase too.
    client.ui_input.block_clicks_for(400);
}

void buy_ammo(Client& client, const ShopItem& item) {
    if (can_buy_ammo(client, item)) {
        const std::string key(item.weapon_key);
        if (client.online.coins.spend_coins(item.price, "ammo:" + key)) {
            client.game.weapons.ammo_reserve[key] += ammo_pack_size(key);
            save_progress(client);
        }
    }
    client.ui_input.block_clicks_for(400);
}

void buy_hat(Client& client, const HatItem& hat) {
    if (can_buy_hat(client, hat)) {
        // A plain subtraction that cannot fail, so can_buy_hat alone keeps the count from going
        // below zero.
        client.game.wave.summer_coins -= hat.price;
        client.hats.owned_hats.emplace_back(hat.id);
        save_progress(client);
    }
    client.ui_input.block_clicks_for(400);
}

void toggle_hat(Client& client, std::string_view hat_id) {
    // Tested first, so choosing the hat being worn takes it off; another owned hat replaces it, as
    // only one is worn at a time.
    if (hat_equipped(client, hat_id)) {
        client.hats.equipped_hat.reset();
    } else if (hat_owned(client, hat_id)) {
        client.hats.equipped_hat = std::string(hat_id);
    } else {
        // A hat that is not owned changes nothing, so there is no save and no click block.
        return;
    }
    save_progress(client);
    client.ui_input.block_clicks_for(300);
}

}  // namespace kelvaro
