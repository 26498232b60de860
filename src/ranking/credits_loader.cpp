/*
 * Serves the credits at once from a cache that one load per run fills, so a screen can ask for
 * them every frame. fetch_credits_data hands credits_load to the client's task runner and returns
 * the defaults until the cache is set. The flag credits_loading is not cleared here, so a failed
 * load also has to fill the cache.
 */
#include "ranking/credits_loader.h"

#include "backend/ws_request.h"
#include "core/client.h"
#include "platform/client_logging.h"
#include "ranking/ranking_state.h"

namespace kelvaro {

namespace {

constexpr double LOAD_TIMEOUT = 5.0;

std::vector<CreditEntry> client_defaults(const Client& client) {
    return default_credits(CREDITS_VERSION_LABEL, client.deployment.credit_names);
}

// `credits`, else `data.credits`, else empty.
std::string credits_text(const Json& reply) {
    if (const auto it = reply.find("credits"); it != reply.end() && it->is_string()) {
        return it->get<std::string>();
    }
    const auto data = reply.find("data");
    if (data != reply.end() && data->is_object()) {
        const auto it = data->find("credits");
        if (it != data->end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return "";
}

// A refused reply, an empty text and a text without entries all leave `entries` empty, which the
// last step turns into cached defaults.
void credits_load(Client& client) {
    std::vector<CreditEntry> entries;
    try {
        const auto reply =
            ws_request(client.online.addresses, "get_credits_public", Json::object(), LOAD_TIMEOUT);
        // The null default lets a missing or non-string status compare unequal to "ok" instead of
        // throwing.
        if (reply && reply->is_object() && reply->value("status", Json()) == "ok") {
            const std::string text = credits_text(*reply);
            if (!text.empty()) {
                entries = parse_credits_markdown(text);
            }
        }
        if (!entries.empty()) {
            log_info("[Credits] Loaded from backend");
        }
    } catch (const std::exception& error) {
        log_exception("[Credits] Error loading", error);
        // Drops a list already parsed if a later step threw, so that a failure caches the
        // defaults.
        entries.clear();
    }
    client.ranking->cached_credits.set(entries.empty() ? client_defaults(client)
                                                       : std::move(entries));
}

}  // namespace

std::vector<CreditEntry> fetch_credits_data(Client& client) {
    RankingState& ranking = client.ranking;
    if (auto cached = ranking.cached_credits.get()) {
        return *cached;
    }
    const bool usable = client.online.addresses.enabled && client.backend.backend_available;
    // exchange() returns the old value, so one caller starts the load even if several arrive
    // together. Testing `usable` first keeps the flag unspent while the backend is unavailable,
    // and a later call can still start it.
    if (usable && !ranking.credits_loading.exchange(true)) {
        try {
            // The task holds a reference, so the client must outlive it.
            client.online.tasks.run([&client] { credits_load(client); });
        } catch (const std::exception& error) {
            log_exception("[Credits] Error loading", error);
            // The flag is already set and no second load will start, so the defaults are cached
            // here.
            ranking.cached_credits.set(client_defaults(client));
        }
        if (auto cached = ranking.cached_credits.get()) {
            return *cached;  // tests run the load on the calling thread
        }
    }
    return client_defaults(client);
}

}  // namespace kelvaro
