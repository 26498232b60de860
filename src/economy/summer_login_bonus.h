#pragma once

namespace kelvaro {

class Client;

// While the event runs (by the client's clock, UTC), the first login of a UTC day on this
// installation pays SUMMER_LOGIN_BONUS summer coins, shows a toast and saves the progress.
// `last_summer_login` travels in the local progress record only.
void grant_summer_login_bonus(Client& client);

}  // namespace kelvaro
