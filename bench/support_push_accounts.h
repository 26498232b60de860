#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/websocket_client.h"
#include "platform/clock.h"
#include "platform/json_store.h"
#include "server/storage/database.h"
#include "server/storage/player_store.h"
#include "server/storage/session_store.h"
#include "support/raw_peer.h"

namespace kelvaro::bench {

struct SeededAccount {
    std::string username;
    std::string token;
};

// Accounts with open sessions written straight into a data folder's database before a server
// starts on it: logging in thousands of players through the server would time the hashing.
inline std::vector<SeededAccount> seed_accounts(const std::filesystem::path& data_dir, int count) {
    server::Database db(server::database_path(data_dir));
    server::PlayerStore players(db);
    server::SessionStore sessions(db);
    const double now = SystemClock().epoch_seconds();
    std::vector<SeededAccount> accounts;
    accounts.reserve(static_cast<std::size_t>(count));
    db.with([](SQLite::Database& raw) { raw.exec("PRAGMA synchronous = OFF"); });
    for (int i = 0; i < count; ++i) {
        std::string name = "p" + std::to_string(i);
        players.create(name, "not-a-hash", "", now);
        const auto player = players.find(name);
        accounts.push_back({name, sessions.open(player->id, now)});
    }
    return accounts;
}

// Opens a push connection and identifies it; null when either step fails.
inline std::unique_ptr<WebSocketClient> identified_connection(const std::string& ws_url,
                                                              const SeededAccount& account) {
    auto client = WebSocketClient::connect(ws_url, std::chrono::seconds(10));
    const Json request = {{"id", "identify"},
                          {"type", "identify"},
                          {"payload", {{"username", account.username}, {"token", account.token}}}};
    client->send_text(request.dump());
    const auto reply = client->receive(std::chrono::seconds(10));
    if (reply.status != ReceiveStatus::Message ||
        Json::parse(reply.text, nullptr, false).value("status", std::string()) != "ok") {
        return nullptr;
    }
    return client;
}

// The same on a bare socket, for many connections.
inline bool identify_raw(test::RawPeer& client, std::uint16_t port, const SeededAccount& account) {
    if (!client.connect(port)) {
        return false;
    }
    const Json request = {{"id", "identify"},
                          {"type", "identify"},
                          {"payload", {{"username", account.username}, {"token", account.token}}}};
    if (!client.send_text(request.dump())) {
        return false;
    }
    const auto reply = client.read_text(std::chrono::seconds(10));
    return reply && Json::parse(*reply, nullptr, false).value("status", std::string()) == "ok";
}

}  // namespace kelvaro::bench
