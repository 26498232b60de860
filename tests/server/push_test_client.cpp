/*
 * Keeps one WebSocket open and sorts what arrives on it into replies and pushed events. While
 * request waits for its reply it stores events in early_events_, and next_event hands those out
 * before it reads the socket, so events come out in arrival order.
 */
#include "push_test_client.h"

#include <gtest/gtest.h>

namespace kelvaro::test {

namespace {

// The missing status tells an event from a reply. Invalid JSON parses to a discarded value, which
// is not an object and so is no event.
bool is_event(const Json& frame) {
    return frame.is_object() && frame.contains("type") && !frame.contains("status");
}

}  // namespace

PushTestClient::PushTestClient(const std::string& ws_url)
    : ws_(WebSocketClient::connect(ws_url, std::chrono::seconds(5))) {}

Json PushTestClient::request(const std::string& type, const Json& payload) {
    const std::string id = "push-" + std::to_string(++next_id_);
    ws_->send_text(Json{{"id", id}, {"type", type}, {"payload", payload}}.dump());
    for (;;) {
        const auto frame = ws_->receive(std::chrono::seconds(5));
        if (frame.status != ReceiveStatus::Message) {
            ADD_FAILURE() << "no reply to " << type;
            return Json::object();
        }
        auto parsed = Json::parse(frame.text, nullptr, false);
        if (is_event(parsed)) {
            early_events_.push_back(std::move(parsed));
        } else if (parsed.is_object() && parsed.value("id", std::string()) == id) {
            return parsed;
        }
    }
}

void PushTestClient::identify(const TestAccount& account) {
    const auto reply = request("identify", account.auth());
    // ASSERT leaves only this function, so the calling test runs on after a failed identify.
    ASSERT_EQ(reply["status"], "ok") << reply.dump();
}

Json PushTestClient::next_event(std::chrono::milliseconds wait) {
    // A stored event is returned at once and wait is not used.
    if (!early_events_.empty()) {
        Json event = std::move(early_events_.front());
        early_events_.erase(early_events_.begin());
        return event;
    }
    for (;;) {
        const auto frame = ws_->receive(wait);
        if (frame.status != ReceiveStatus::Message) {
            return nullptr;
        }
        auto parsed = Json::parse(frame.text, nullptr, false);
        if (is_event(parsed)) {
            return parsed;
        }
    }
}

Json PushTestClient::next_event_of(const std::string& type, std::chrono::milliseconds wait) {
    // Events of other types are taken out and lost, so ask for types in the order they are
    // expected.
    for (Json event = next_event(wait); event.is_object(); event = next_event(wait)) {
        if (event["type"] == type) {
            return event;
        }
    }
    return nullptr;
}

}  // namespace kelvaro::test
