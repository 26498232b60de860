// settings/account.json as start-up reads it: the start-up configuration with its local
// progress, the settings state normalised against it and the key bindings built from it.
#include <stdexcept>

#include "fuzz_support.h"
#include "platform/settings_helpers.h"
#include "platform/startup_config.h"

using namespace kelvaro;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // load_json gives the fallback for a file that does not parse; start-up goes on with it.
    const auto parsed = fuzz::parse_input(data, size);
    const Json config = parsed ? *parsed : default_config();

    const StartupConfig startup = read_startup_config(config);
    (void)read_local_progress(config);
    if (config.is_object() && config.contains("progress")) {
        (void)read_local_progress(config["progress"]);
    }
    // The same document as a settings map from the backend; a section that is not a map is
    // refused with invalid_argument, which the settings load catches.
    Json state = startup.settings_state;
    try {
        state = normalize_settings_state(config, config, Json::object());
    } catch (const std::invalid_argument&) {
    }
    (void)build_controls_from_settings_state(state);
    (void)build_controls_from_settings_state(config);
    Controls controls = startup.controls;
    build_controls_from_settings(startup.settings_state, controls);
    (void)format_json(state);

    const std::string text(fuzz::input_text(data, size));
    (void)normalize_key_name(text);
    (void)key_from_name(text);
    (void)safe_key(text);
    return 0;
}
