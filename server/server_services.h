#pragma once

#include "platform/clock.h"
#include "server/credentials/hash_queue.h"
#include "server/credentials/login_throttle.h"
#include "server/credentials/password_hasher.h"
#include "server/rate_limiter.h"
#include "server/storage/coin_store.h"
#include "server/storage/event_log_store.h"
#include "server/storage/friend_store.h"
#include "server/storage/game_session_store.h"
#include "server/storage/player_store.h"
#include "server/storage/ranking_store.h"
#include "server/storage/redeem_code_store.h"
#include "server/storage/report_store.h"
#include "server/storage/server_values.h"
#include "server/storage/session_store.h"
#include "server/storage/summer_ledger.h"
#include "server/transport/connection_registry.h"
#include "server/webhook_forwarder.h"

namespace kelvaro::server {

// What every handler may use; owned by BackendServer and handed out by reference.
struct ServerServices {
    Clock& clock;
    PlayerStore& players;
    SessionStore& sessions;
    ServerValues& values;
    PasswordHasher& hasher;
    ConnectionRegistry& connections;
    GameSessionStore& game_sessions;
    CoinStore& coins;
    RedeemCodeStore& codes;
    EventLogStore& events;
    WebhookForwarder& webhook;
    HashQueue& hash_queue;
    LoginThrottle& login_throttle;
    SummerLedger& summer;
    RankingStore& ranking;  // leaderboard and polls
    FriendStore& friends;
    ReportStore& reports;
    // Actions that push to other players, per player id (push_action_limit.h).
    RateLimiter& push_actions;
};

}  // namespace kelvaro::server
