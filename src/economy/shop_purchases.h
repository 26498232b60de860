#pragma once

#include <string_view>

#include "economy/shop_catalog.h"

namespace kelvaro {

class Client;

// A card's state, as the Shop draws it and as its buttons allow.
bool weapon_owned(const Client& client, std::string_view weapon_key);
bool can_buy_weapon(const Client& client, const ShopItem& item);
bool can_buy_ammo(const Client& client, const ShopItem& item);
bool hat_owned(const Client& client, std::string_view hat_id);
bool hat_equipped(const Client& client, std::string_view hat_id);
bool can_buy_hat(const Client& client, const HatItem& hat);

// The purchases, each on the frame its button counts as pressed; each sets the click guard
// whatever came of it. A weapon or a pack is paid through the coin ledger's `spend_coins`
// (refunded by the ledger when the backend refuses it) and granted as soon as the ledger
// accepts it; a hat is paid from summer coins. Every change is saved (`save_progress`).
void buy_weapon(Client& client, const ShopItem& item);
void buy_ammo(Client& client, const ShopItem& item);
void buy_hat(Client& client, const HatItem& hat);
// Equips an owned hat, or takes off the one worn.
void toggle_hat(Client& client, std::string_view hat_id);

}  // namespace kelvaro
