#pragma once

namespace kelvaro {

class Client;

// The redeem dialog over the main menu: veil, box, input field, message, and its Redeem and
// Cancel buttons, which it acts on. Its keys come through the event routing.
void draw_redeem_modal(Client& client);

}  // namespace kelvaro
