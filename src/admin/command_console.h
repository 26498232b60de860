#pragma once

#include <string>

namespace kelvaro {

class Client;

// Runs one finished command line of a run. Only the configured owner name and players of
// rank admin or moderator may use the commands ("Permission denied." for anyone else, before
// any request). Every result is a console line, nothing is shown in the game; a line that
// matches no command, or has the wrong number of words, does nothing.
void handle_command(Client& client, const std::string& text);

}  // namespace kelvaro
