#pragma once

namespace kelvaro {

class Client;

// One frame of BANNED: the reason, the issuer and, under it, the remaining ban time.
void draw_banned_screen(Client& client);

}  // namespace kelvaro
