/*
 * Serves the server list and the joined lobby to callers from a cache, loading them in background
 * tasks. A fetch returns what is cached; when that is missing or a refresh is forced, it claims a
 * loading flag and starts a task that sends the request, stores the result and releases the flag.
 * An empty optional means not loaded yet, which differs from a loaded list or record with nothing
 * in it.
 */
#include "multiplayer/lobby_cache.h"

#include <functional>
#include <iostream>

#include "backend/response_helpers.h"
#include "core/client.h"
#include "multiplayer/lobby_requests.h"
#include "multiplayer/lobby_state.h"
#include "platform/client_logging.h"

namespace kelvaro {

namespace {

constexpr double LOAD_TIMEOUT = 5.0;

bool backend_usable(Client& client) {
    return client.online.addresses.enabled && client.backend.backend_available.load();
}

// One "get_servers"; none when it failed (an error counts as no reply).
std::optional<std::vector<ServerListing>> load_servers(Client& client) {
    std::optional<Json> reply;
    try {
        reply = send_lobby_request(client, "get_servers", Json{{"limit", SERVER_LIST_LIMIT}},
                                   LOAD_TIMEOUT);
    } catch (const std::exception& error) {
        std::cout << "[Servers] Error loading: " << error.what() << std::endl;
        return std::nullopt;
    }
    // A reply that is missing or not ok is treated like a thrown error, so callers have a single
    // failure case.
    if (!reply_ok(reply)) {
        return std::nullopt;
    }
    return read_server_listings(extract_servers(*reply));
}

void servers_load(Client& client, bool first_load) {
    LobbyState& lobby = client.lobby;
    auto servers = load_servers(client);
    if (servers) {
        lobby.cached_servers.set(std::move(servers));
    } else if (first_load) {
        // Storing an empty list marks the first load as done; left unset, the cache would make the
        // next fetch start another load straight away.
        lobby.cached_servers.set(std::vector<ServerListing>{});
    }
    // Released after the result is stored: in between, a fetch would otherwise find neither a
    // value nor a running load and start a second one.
    lobby.servers_loading = false;
}

void lobby_load(Client& client, const std::string& server_id) {
    LobbyState& lobby = client.lobby;
    std::optional<LobbyRecord> loaded;
    try {
        const auto reply = send_lobby_request(
            client, "get_lobby", Json{{"id", server_id_json(server_id)}}, LOAD_TIMEOUT);
        if (reply_ok(reply)) {
            loaded = read_lobby_record(extract_lobby(*reply));
            std::cout << "[Lobby] Loaded for server " << server_id << std::endl;
        }
    } catch (const std::exception& error) {
        std::cout << "[Lobby] Error loading: " << error.what() << std::endl;
    }
    // A load that finishes after the player moved on belongs to no lobby of theirs.
    if (client.backend.joined_server_id.get() == server_id) {
        // A loaded record replaces the cached one. After a failure an existing record is kept, and
        // an empty one is stored only if there was none, which stops each following fetch from
        // loading again.
        lobby.cached_lobby.with([&loaded](std::optional<LobbyRecord>& cached) {
            if (loaded) {
                cached = std::move(loaded);
            } else if (!cached) {
                cached = LobbyRecord{};
            }
        });
    }
    lobby.lobby_loading = false;
}

// Runs `load` in the background; a load that cannot be started lets the next frame try again.
void start_load(Client& client, std::atomic<bool>& loading, std::function<void()> load) {
    try {
        client.online.tasks.run(std::move(load));
    } catch (const std::exception& error) {
        // The task that would release the flag never runs in this case, so it is released here.
        loading = false;
        log_exception("Failed to start a multiplayer load", error);
    }
}

}  // namespace

std::vector<ServerListing> fetch_servers_data(Client& client, bool force_refresh) {
    LobbyState& lobby = client.lobby;
    auto cached = lobby.cached_servers.get();
    if (cached && !force_refresh) {
        return *cached;
    }
    const bool first_load = !cached;
    // The exchange sets the flag and tells whether it was already set, so of two callers only one
    // starts a load. The backend is tested first; the other way round, an unusable backend would
    // leave the flag set with no task to release it.
    if (backend_usable(client) && !lobby.servers_loading.exchange(true)) {
        start_load(client, lobby.servers_loading,
                   [&client, first_load] { servers_load(client, first_load); });
        if (first_load) {
            // Tests run the tasks on the calling thread: the load may have finished already.
            cached = lobby.cached_servers.get();
        }
    }
    return cached.value_or(std::vector<ServerListing>{});
}

LobbyRecord fetch_lobby_data(Client& client, const std::string& server_id, bool force_refresh) {
    LobbyState& lobby = client.lobby;
    auto cached = lobby.cached_lobby.get();
    if (cached && !force_refresh) {
        return *cached;
    }
    if (backend_usable(client) && !lobby.lobby_loading.exchange(true)) {
        start_load(client, lobby.lobby_loading,
                   [&client, server_id] { lobby_load(client, server_id); });
        cached = lobby.cached_lobby.get();
    }
    return cached.value_or(LobbyRecord{});
}

void clear_server_list_cache(Client& client) {
    client.lobby->cached_servers.set(std::nullopt);
    // Resetting the flag too lets the next fetch start a load at once.
    client.lobby->servers_loading = false;
}

}  // namespace kelvaro
