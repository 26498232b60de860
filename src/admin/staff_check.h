#pragma once

#include <string>

namespace kelvaro {

class Client;

// Whether `name` is staff: the logged-in player's own record decides for that player; for
// anybody else the backend's "get_player" (5 s), and when it gives no usable answer the
// configured staff lists. Blocks up to 5 s; never throws.
bool is_staff(Client& client, const std::string& name);

// The logged-in player's rank in lower case; empty when nobody is logged in or it has none.
std::string get_current_staff_rank(const Client& client);

}  // namespace kelvaro
