#pragma once

namespace kelvaro {

class Client;

// Fills `client.shell.staff` (the command line, the staff check, the join and leave events,
// the debug console's toggle and present hooks), makes the local ban and player files, and
// adds the admin HTTP API to the background services. `launch_client` calls it after
// `wire_online`.
void wire_staff(Client& client);

}  // namespace kelvaro
