/*
 * Runs a real server and a headless game client in one process. Each start of OnlineServer builds
 * a new BackendServer over the same data folder and clock, so accounts outlive a restart.
 * OnlineClient plays through SDL's event queue: its input helpers push events and run the frames
 * that take them in, except queue_key, which leaves the frame to others.
 */
#include "online_fixture.h"

#include <cctype>
#include <sstream>

#include "gfx/utf8.h"
#include "online/login_screen.h"
#include "server/admin_commands.h"

namespace kelvaro::test {

namespace {

std::filesystem::path assets_dir() {
    return KELVARO_TEST_ASSETS_DIR;
}

}  // namespace

OnlineServer::OnlineServer() {
    start(0);
}

OnlineServer::~OnlineServer() {
    stop();
}

void OnlineServer::start(std::uint16_t port) {
    server::ServerOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    options.data_dir = data_.path() / "data";
    options.password_limits = server::PasswordLimits::minimum();
    options.operator_poll_interval = std::chrono::milliseconds(20);
    server_ = std::make_unique<server::BackendServer>(options, clock_);
    server_->start();
    const std::string address = server_->address();
    port_ = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

void OnlineServer::stop() {
    // Empty after an earlier stop, so a test may stop the server itself and the destructor then
    // does nothing more.
    if (server_) {
        server_->stop();
        server_.reset();
    }
}

void OnlineServer::restart() {
    stop();
    start(port_);
}

int OnlineServer::admin(const std::vector<std::string>& args, std::string* output) {
    // Needs only the data folder and the clock, not `server_`. In `output`, normal text comes
    // first and error text after it, whatever order they were written in.
    std::vector<std::string> full{"--data", (data_.path() / "data").string()};
    full.insert(full.end(), args.begin(), args.end());
    std::ostringstream out;
    std::ostringstream err;
    const int code = server::run_admin_command(full, clock_, out, err);
    if (output) {
        *output = out.str() + err.str();
    }
    return code;
}

OnlineClient::OnlineClient(const std::string& host, const std::filesystem::path& folder,
                           DeploymentSettings deployment) {
    // Set before the launch because SDL chooses its drivers when its subsystems start; the 1
    // overrides values already in the environment.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::create_directories(folder / "settings");
    // An existing file is kept, so a second client on the same folder starts with what the first
    // one saved.
    if (!std::filesystem::exists(folder / "settings" / "account.json")) {
        test::write_file(folder / "settings" / "account.json",
                         R"({"display": {"start_fullscreen": false}})");
    }
    deployment.backend_host = host;
    if (deployment.admin_api_port == DeploymentSettings{}.admin_api_port) {
        deployment.admin_api_port = 0;  // the admin API on a port the system picks, never 5055
    }
    if (!launch_client(client,
                       LaunchOptions{StartupOptions{folder, assets_dir(), false}, deployment})) {
        throw std::runtime_error("no window");
    }
}

OnlineClient::~OnlineClient() {
    close_client(client);
}

void OnlineClient::frames(int count) {
    for (int i = 0; i < count && !client.quit_requested; ++i) {
        run_frame(client);
    }
}

bool OnlineClient::frames_until(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Checked before the first frame, so a condition that already holds runs none. The deadline
    // uses real time because the manual clock moves only when a test advances it.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline || client.quit_requested) {
            return false;
        }
        run_frame(client);
        // Gives the server and background threads time to work between frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void OnlineClient::key(SDL_Keycode sym) {
    queue_key(sym);
    run_frame(client);
}

void OnlineClient::queue_key(SDL_Keycode sym) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = sym;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
}

void OnlineClient::type(const std::string& text) {
    // As SDL delivers a key that types: key down, its text, key up (one character at a time).
    for (const gfx::Utf8Char& c : gfx::decode_utf8(text)) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        // SDL names letter keys by their lower-case code, so "D" is sent as key 'd' while the text
        // event below carries the capital.
        event.key.keysym.sym =
            static_cast<SDL_Keycode>(c.code < 0x80 ? std::tolower(c.code) : c.code);
        event.key.state = SDL_PRESSED;
        SDL_PushEvent(&event);
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        // Offset and length count bytes, so a character such as "€" is copied with all three of
        // its bytes.
        SDL_strlcpy(typed.text.text, text.substr(c.offset, c.length).c_str(),
                    sizeof typed.text.text);
        SDL_PushEvent(&typed);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
        run_frame(client);
    }
}

void OnlineClient::commit_text(const std::string& text) {
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    // SDL's text event holds 32 bytes with the terminator, so longer text is cut: ten "€" (30
    // bytes) fit, eleven do not.
    SDL_strlcpy(typed.text.text, text.c_str(), sizeof typed.text.text);
    SDL_PushEvent(&typed);
    run_frame(client);
}

void OnlineClient::click(const SDL_Rect& rect) {
    // Past the click guard a previous press set, as a player's next click would be.
    clock.advance_ms(400);
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = rect.x + rect.w / 2;
    event.button.y = rect.y + rect.h / 2;
    SDL_PushEvent(&event);
    run_frame(client);
    // Reuses the event, so the release lands on the same point as the press, but one frame later.
    event.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&event);
    run_frame(client);
}

void OnlineClient::fill_login(const std::string& username, const std::string& password) {
    const LoginLayout layout = login_layout(client.game.width, client.game.height);
    click(layout.username_box);
    // Typing appends to what the field holds. After a sign-out the name "ann" is still there, and
    // typing it again would give "annann".
    client.online.login.login_username.clear();
    type(username);
    // Moves the input from the username to the password field, so the next characters land there.
    key(SDLK_TAB);
    client.online.login.login_password.clear();
    type(password);
}

// Leaves the player signed out even when the account is created; logging in is a separate step for
// the caller.
void OnlineClient::create_account(const std::string& username, const std::string& password) {
    fill_login(username, password);
    click(login_layout(client.game.width, client.game.height).create_button);
}

}  // namespace kelvaro::test
