#pragma once

#include <string>

namespace kelvaro {

class Client;

// Opens the report dialog for `target` with no reason and no message.
void open_report_dialog(Client& client, const std::string& target);
void close_report_dialog(Client& client);
// Draws the open dialog over the frame and acts on its buttons; true while it is open.
bool draw_report_modal(Client& client);

}  // namespace kelvaro
