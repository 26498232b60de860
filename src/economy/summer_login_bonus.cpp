/*
 * Checks the event and the stored UTC date, then adds the coins under the world mutex, which is
 * released before the notice and the save.
 */
#include "economy/summer_login_bonus.h"

#include "core/app_shell.h"
#include "core/client.h"
#include "services/daily_quest_draw.h"
#include "services/summer_event.h"

namespace kelvaro {

void grant_summer_login_bonus(Client& client) {
    const double now = client.clock.epoch_seconds();
    if (!is_summer_event_active(now)) {
        return;
    }
    const std::string today = utc_date_text(now);
    if (client.hats.last_summer_login == today) {
        return;
    }
    {
        MutexLock lock(client.game.world.mutex);
        client.game.wave.summer_coins += SUMMER_LOGIN_BONUS;
    }
    // Set before saving, so a further call on the same UTC day stops at the date check.
    client.hats.last_summer_login = today;
    add_notification(
        client,
        "+" + std::to_string(SUMMER_LOGIN_BONUS) + " Summer Coins \u2014 daily login bonus!",
        Rgb{255, 210, 90});
    client.shell.online->save_progress();
}

}  // namespace kelvaro
