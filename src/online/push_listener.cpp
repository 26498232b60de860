/*
 * Holds the push connection open on the listener's thread and turns received frames into changes
 * of game state on the main thread. A frame's text is parsed into an event, posted to the client's
 * inbox with an applier, and acted on when the inbox delivers it. Bans, rank changes and chat
 * lines alter the client directly, while lobby, match and friend events go on to the ports.
 * Between polls the listener also repeats the identify step about once a second.
 */
#include "online/push_listener.h"

#include <algorithm>
#include <chrono>

#include "backend/login.h"
#include "backend/push_channel.h"
#include "backend/ws_request.h"
#include "core/app_shell.h"
#include "core/background_threads.h"
#include "core/client.h"
#include "online/login_service.h"
#include "platform/client_logging.h"
#include "platform/text.h"

namespace kelvaro {

namespace {

// The play screen's form of a pushed line; fields of the wrong type count as absent.
ChatMessage chat_message_from(const Json& entry) {
    ChatMessage message;
    auto text = [&entry](const char* key) -> std::optional<std::string> {
        auto it = entry.find(key);
        if (it == entry.end() || !it->is_string()) {
            return std::nullopt;
        }
        return it->get<std::string>();
    };
    message.username = text("username");
    message.message = text("message");
    message.rank = text("rank").value_or("");
    if (auto it = entry.find("_ts"); it != entry.end() && it->is_number_integer()) {
        message._ts = it->get<std::int64_t>();
    }
    return message;
}

constexpr std::chrono::milliseconds IDENTIFY_INTERVAL{1000};
constexpr std::chrono::milliseconds RECONNECT_PAUSE{1000};

// Acts only on a ban of the player signed in here, named by username or, when that gives no text,
// by target. The empty nickname is turned away first, since it would otherwise equal the target of
// an event that names nobody.
void on_banned(Client& client, const Json& data) {
    std::string target = text_field(data, "username");
    if (target.empty()) {
        target = text_field(data, "target");
    }
    const std::string nickname = client.backend.nickname.get();
    if (nickname.empty() || target != nickname) {
        return;
    }
    // The contains check has to come first, because reading a missing key through a const Json is
    // undefined. A ban without the field is formatted from null.
    client.online.ban.set(
        BanScreenState{text_field(data, "reason"), text_field(data, "admin"),
                       format_ban_expiry(data.contains("expires") ? data["expires"] : Json(nullptr),
                                         client.clock.epoch_seconds())});
    client.game.game_state = GameState::BANNED;
}

// The account's rank changed on the backend: the record takes it, so everything that reads the
// rank (the name tag, the staff tools' access) follows without a new login.
void on_rank_changed(Client& client, const Json& data) {
    const std::string nickname = client.backend.nickname.get();
    const std::string rank = text_field(data, "rank");
    if (nickname.empty() || text_field(data, "username") != nickname || rank.empty()) {
        return;
    }
    // Indexing by key would turn a null record into an object and throw on a list or a number, so
    // anything but an object is left alone. The notification below is shown either way.
    client.online.current_player_data.with([&rank](Json& record) {
        if (record.is_object()) {
            record["rank"] = rank;
        }
    });
    add_notification(client, "Your rank is now " + ascii_uppercase(rank), Rgb{80, 200, 120});
}

// The listener's thread hands every event to the main thread, which acts on it.
class PushEventApplier final : public InboxReceiver<PushEventArrived> {
  public:
    // The ports are taken by value, so their shared pointers keep the modules alive as long as the
    // applier. The client is only referenced and must outlive it.
    PushEventApplier(Client& client, PushPorts ports) : client_(client), ports_(std::move(ports)) {}
    void receive(PushEventArrived event) override { apply_push_event(client_, ports_, event); }

  private:
    Client& client_;
    PushPorts ports_;
};

}  // namespace

std::shared_ptr<InboxReceiver<PushEventArrived>> make_push_event_applier(Client& client,
                                                                         PushPorts ports) {
    return std::make_shared<PushEventApplier>(client, std::move(ports));
}

std::optional<PushEventArrived> read_push_frame(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // check rejects together with lists, numbers and other non-objects.
    Json frame = Json::parse(text, nullptr, false);
    if (frame.is_discarded() || !frame.is_object()) {
        return std::nullopt;
    }
    PushEventArrived event;
    event.type = text_field(frame, "type");
    // The data is copied out before the frame is moved into the event below; in the other order it
    // would be read from a moved-from value.
    event.data =
        frame.contains("data") && frame["data"].is_object() ? frame["data"] : Json::object();
    event.frame = std::move(frame);
    return event;
}

void dispatch_push_frame(Client& client, const PushPorts& ports, const std::string& text) {
    if (auto event = read_push_frame(text)) {
        apply_push_event(client, ports, *event);
    }
}

void apply_push_event(Client& client, const PushPorts& ports, const PushEventArrived& event) {
    const std::string& type = event.type;
    const Json& frame = event.frame;
    const Json& data = event.data;
    // A failing handler costs only its own event: the error is logged and control returns
    // normally. Steps finished before the throw stay in effect.
    try {
        const auto joined = ports.lobby ? ports.lobby->joined_server_id() : std::nullopt;
        if (type == "banned") {
            on_banned(client, data);
        } else if (type == "rank_changed") {
            on_rank_changed(client, data);
        } else if (type == "chat_message") {
            if (push_event_applies(type, frame, joined)) {
                // Works on a copy, as the event is const. The stamp comes first so that both lists
                // get the same time, and the move comes last because the play screen's line is
                // built from this entry.
                Json entry = data;
                entry["_ts"] = client.clock.ticks_ms();
                client.play_screen.chat_messages.push(chat_message_from(entry));
                client.online.push.chat_messages.append(std::move(entry));
            }
        } else if (type == "lobby_update" || type == "kicked" || type == "lobby_closed") {
            if (ports.lobby && push_event_applies(type, frame, joined)) {
                ports.lobby->lobby_event(type, frame);
            }
        } else if (type == "match_start") {
            if (ports.lobby && push_event_applies(type, frame, joined)) {
                ports.lobby->match_start(data);
            }
        } else if (type == "match_state") {
            // A state that arrives outside a backend match never reaches the lobby port.
            if (ports.lobby && client.game.match.is_backend_match &&
                push_event_applies(type, frame, joined)) {
                ports.lobby->match_state(data);
            }
        } else if (type == "friend_request_received" || type == "friend_request_updated" ||
                   type == "friendship_updated") {
            // All three friend events drop the caches, but friend_request_updated does so without
            // a notification.
            if (ports.friends) {
                ports.friends->invalidate_friend_caches();
            }
            if (type == "friend_request_received") {
                std::string from = text_field(data, "from");
                add_notification(client, "Friend request from " + (from.empty() ? "player" : from),
                                 Rgb{80, 160, 255});
            } else if (type == "friendship_updated") {
                add_notification(client, "Friend list updated", Rgb{80, 200, 120});
            }
        }
    } catch (const std::exception& error) {
        log_exception("Push event skipped", error);
    }
}

void _ws_push_listener(Client& client, const PushPorts& ports, std::stop_token stop) {
    const auto applier = make_push_event_applier(client, ports);
    PushChannel& push = client.online.push;
    // The listener blocks in its poll until a frame, the next identify or a sender; a stop
    // request wakes it the same way.
    const std::stop_callback wake_on_stop(stop, [&push] { push.wake(); });
    while (!stop.stop_requested()) {
        // Address and enabled flag are read again on each round, so a change counts from the next
        // connection attempt.
        const auto url = backend_ws_url(client.online.addresses);
        std::unique_ptr<WebSocketClient> connection;
        if (url && client.online.addresses.enabled) {
            try {
                connection = WebSocketClient::connect(*url, std::chrono::seconds(5));
            } catch (const std::exception&) {
                connection.reset();
            }
        }
        if (!connection) {
            client.backend.backend_available = false;
            sleep_unless_stopped(stop, RECONNECT_PAUSE);
            continue;
        }
        push.attach(std::move(connection));
        // A new connection has not identified anybody, so the name kept from the previous one is
        // cleared before the first attempt.
        push.identified_username.set("");
        client.backend.backend_available = true;
        _try_identify_persistent_ws(client);

        auto identified_at = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            const auto until_identify =
                identified_at + IDENTIFY_INTERVAL - std::chrono::steady_clock::now();
            // Waits at most until the next identify is due: 250 ms after the last one, that is 750
            // ms. Rounding up keeps a rest of 0.4 ms from becoming zero, and the minimum of 1 ms
            // covers an overdue interval, where the difference is negative.
            const ReceiveResult result =
                push.poll(std::max(std::chrono::milliseconds(1),
                                   std::chrono::ceil<std::chrono::milliseconds>(until_identify)));
            if (result.status == ReceiveStatus::Closed) {
                break;
            }
            if (result.status == ReceiveStatus::Message) {
                if (auto event = read_push_frame(result.text)) {
                    client.inbox.post(applier, std::move(*event));
                }
            }
            const auto now = std::chrono::steady_clock::now();
            // Tested after messages as well as timeouts, so a steady flow of frames cannot hold
            // off the identify.
            if (now - identified_at >= IDENTIFY_INTERVAL) {
                _try_identify_persistent_ws(client);
                identified_at = now;
            }
        }
        push.detach();
        sleep_unless_stopped(stop, RECONNECT_PAUSE);
    }
    push.detach();
}

}  // namespace kelvaro
