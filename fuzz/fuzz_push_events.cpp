// Pushed frames as the listener hands them over, acted on by a client without a window or a
// reachable backend, with every subsystem hook set so server-bound events reach them.
#include "backend/login.h"
#include "backend/push_channel.h"
#include "core/client.h"
#include "fuzz_support.h"
#include "online/push_listener.h"

using namespace kelvaro;

namespace {

// One client serves all inputs, so whatever a frame changes in it is still there for the next one.
Client& fuzz_client() {
    static ManualClock clock{1000, 1'800'000'000.0};
    static Client client{clock, RandomEngine(1)};
    return client;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

namespace {

// Lobby events that reach the multiplayer side are written out again (every field read).
class DumpingLobbyPush final : public LobbyPushPort {
  public:
    explicit DumpingLobbyPush(bool in_lobby) : in_lobby_(in_lobby) {}
    std::optional<std::int64_t> joined_server_id() const override {
        return in_lobby_ ? std::optional<std::int64_t>(7) : std::nullopt;
    }
    void lobby_event(const std::string&, const Json& frame) override { (void)frame.dump(); }
    void match_start(const Json& frame) override { (void)frame.dump(); }
    void match_state(const Json& frame) override { (void)frame.dump(); }

  private:
    bool in_lobby_;
};

class IgnoredFriendsPush final : public FriendsPushPort {
  public:
    void invalidate_friend_caches() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return -1;
    }
    Client& client = fuzz_client();
    client.backend.nickname.set("ann");
    client.game.game_state = GameState::PLAYING;
    client.game.match.is_backend_match = (data[0] & 1) != 0;
    const bool in_lobby = (data[0] & 2) != 0;

    PushPorts hooks{std::make_shared<DumpingLobbyPush>(in_lobby),
                    std::make_shared<IgnoredFriendsPush>()};
    const std::string text(fuzz::input_text(data + 1, size - 1));
    dispatch_push_frame(client, hooks, text);

    const auto frame = fuzz::parse_input(data + 1, size - 1);
    if (frame && frame->is_object()) {
        const std::string type = text_field(*frame, "type");
        (void)push_event_server_id(type, *frame);
        (void)push_event_applies(type, *frame, 7);
    }
    return 0;
}
