#pragma once

namespace kelvaro {

class Client;

// Daily quests: `Client::quests` over settings/quests.json in the client's working folder, the
// run's `QuestEventsPort` (every reported event, the end of a run), the `QUESTS` screen, and the
// background service that saves the progress file behind the frames. Call after `start_client`,
// before `prepare_main`.
void wire_quests(Client& client);

}  // namespace kelvaro
