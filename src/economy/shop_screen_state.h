#pragma once

namespace kelvaro {

// The Shop screen's own values (`Client::shop`). Main thread only.
struct ShopScreenState {
    int shop_active_tab = 0;  // 0 Weapons, 1 Ammo, 2 Summer; kept across visits
    int shop_summer_scroll_offset = 0;
};

}  // namespace kelvaro
