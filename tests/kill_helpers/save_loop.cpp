// Saves a client's progress and display preferences into FOLDER/settings/account.json over
// and over until it is killed: the save kill test SIGKILLs it at random moments. Save n
// writes score n, coins 3n and n % 40 + 1 weapons named "W<n>-<i>", so a file mixing two
// saves shows; the display preferences carry "save": n.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/client.h"
#include "online/progress_sync.h"
#include "platform/client_logging.h"
#include "platform/json_store.h"
#include "platform/settings_helpers.h"

int main(int argc, char** argv) {
    using namespace kelvaro;
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvaro_save_loop FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    create_client_logger(folder / "logs");
    ManualClock clock;
    Client client{clock, RandomEngine(1)};
    client.online.working_dir = folder;
    const std::filesystem::path file = folder / "settings" / "account.json";
    client.config = load_json(file, default_config());
    std::int64_t save = 0;
    if (client.config.is_object() && client.config.contains("progress") &&
        client.config["progress"].is_object()) {
        save = client.config["progress"].value("score", std::int64_t{0});
    }
    std::puts("saving");
    std::fflush(stdout);
    for (;;) {
        ++save;
        client.game.wave.score = save;
        client.online.coins.set_coins(save * 3);
        std::vector<std::string> weapons;
        for (std::int64_t i = 0; i <= save % 40; ++i) {
            weapons.push_back("W" + std::to_string(save) + "-" + std::to_string(i));
        }
        client.game.weapons.owned_weapons = weapons;
        save_progress(client);
        save_local_display_preferences(file, client.config,
                                       Json{{"start_fullscreen", save % 2 == 0}, {"save", save}});
    }
}
