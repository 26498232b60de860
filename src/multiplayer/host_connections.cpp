/*
 * Keeps a match host's client connections in one vector and moves their traffic: accepted sockets
 * become entries, their bytes become lines, and the lines go to handle_peer_message. A join that
 * needs checking stays pending on its entry while the verifier works, and settle_joins later
 * registers the player or closes the entry. Stored entries leave through close, which shifts the
 * ones behind them, so loops that may close advance their index only when the entry stays.
 */
#include "multiplayer/host_connections.h"

#include <algorithm>

#include "multiplayer/join_verifier.h"
#include "platform/client_logging.h"

namespace kelvaro {

void HostConnections::accept_from(TcpListener& listener, double now) {
    while (auto stream = listener.accept()) {
        const std::string address = stream->peer_address();
        // Entries that have not joined count too: with a limit of 4 and 4 open connections, a
        // fifth is refused even if nobody has joined yet.
        if (connections_.size() >= max_connections_) {
            log_warning("[HOST] Refused " + address + ": the match is full");
            continue;  // closed as it goes
        }
        HostConnection connection;
        // Ids count up and are not reused, while positions shift with an erase, so a verdict that
        // arrives late cannot reach a newer connection.
        connection.id = next_id_++;
        connection.address = address;
        connection.stream = std::move(stream);
        connection.opened_at = now;
        connections_.push_back(std::move(connection));
        log_info("[HOST] Client connected from " + address);
    }
}

void HostConnections::read_all(MatchState& state, PeerMessageRules rules, JoinVerifier* verifier) {
    for (std::size_t i = 0; i < connections_.size();) {
        if (!read_once(connections_[i], state, rules, verifier)) {
            close(i, "dropped");
            continue;
        }
        ++i;
    }
}

bool HostConnections::read_once(HostConnection& connection, MatchState& state,
                                PeerMessageRules rules, JoinVerifier* verifier) {
    char buffer[PEER_READ_CHUNK];
    const TcpReadResult read = connection.stream->read_some(buffer, sizeof buffer);
    if (read.status == TcpReadStatus::WouldBlock) {
        return true;
    }
    if (read.status != TcpReadStatus::Data) {
        return false;
    }
    const LineFramer::Result framed = connection.framer.feed(std::string_view(buffer, read.bytes));
    const std::uint64_t id = connection.id;
    // Leaves out this connection, so its own bound or pending name does not count as taken. rules
    // is a copy, so the caller's callback stays as it was.
    rules.held_elsewhere = [this, id](const std::string& name) {
        return name_held_elsewhere(name, id);
    };
    rules.verify_joins = verifier != nullptr;
    for (const std::string& line : framed.lines) {
        const auto message = parse_wire_line(line);
        if (!message) {
            continue;  // not JSON: skipped
        }
        PeerMessageResult result = handle_peer_message(state, connection.binding, *message, rules);
        if (result.action == PeerMessageAction::Drop) {
            return false;
        }
        if (result.action == PeerMessageAction::Verify) {
            // Set before the check starts: name_held_elsewhere also looks at pending names, so the
            // name counts as held while the backend is asked. Both copies must be made before
            // result.join is moved away.
            connection.pending_name = result.join.username;
            connection.pending_join = result.join;
            verifier->start(connection.id, std::move(result.join));
        }
    }
    // Tested after the loop, so complete lines framed from the same read are still handled.
    if (framed.overflow) {
        log_warning("[HOST] " + connection.address + " sent a line over " +
                    std::to_string(HOST_INPUT_LINE_LIMIT) + " bytes");
        return false;
    }
    return true;
}

void HostConnections::settle_joins(MatchState& state, const PeerMessageRules& rules,
                                   JoinVerifier& verifier) {
    for (auto& [connection_id, verdict] : verifier.take_verdicts()) {
        const auto id = connection_id;  // a lambda cannot capture a structured binding
        auto it = std::find_if(connections_.begin(), connections_.end(),
                               [id](const HostConnection& c) { return c.id == id; });
        if (it == connections_.end()) {
            continue;  // closed meanwhile
        }
        const auto index = static_cast<std::size_t>(it - connections_.begin());
        // The verdict has to be for the name last asked for; a newer join to be checked on the
        // same connection replaces pending_name, and a verdict for the older name then closes it.
        const bool same_name = verdict.username == it->pending_name.value_or("");
        if (!verdict.member || !same_name || name_held_elsewhere(verdict.username, id)) {
            close(index, "refused (" + (verdict.member ? "another name" : verdict.reason) + ")");
            continue;
        }
        JoinMessage join = it->pending_join;
        // The backend's rank replaces the one in the client's join message.
        join.rank = verdict.rank.empty() ? std::string("player") : verdict.rank;
        it->pending_name.reset();
        register_join(state, it->binding, verdict.username, join, rules);
        log_info("[HOST] " + it->address + " joined as " + verdict.username);
    }
}

void HostConnections::close_unjoined(double now) {
    for (std::size_t i = 0; i < connections_.size();) {
        const HostConnection& c = connections_[i];
        // Only a bound name stops the clock, not a pending check. With a deadline of 10 and an
        // opening at 100, the entry is closed by the first call at 110 or later.
        if (!c.binding.name && now - c.opened_at >= join_deadline_) {
            close(i, "no join in time");
            continue;
        }
        ++i;
    }
}

void HostConnections::send_to_players(const std::string& line, bool joined_only) {
    for (std::size_t i = 0; i < connections_.size();) {
        HostConnection& c = connections_[i];
        if (joined_only && !c.binding.name) {
            ++i;
            continue;
        }
        if (!c.stream->send(line)) {
            close(i, "send failed");
            continue;
        }
        ++i;
    }
}

void HostConnections::send_to_all(const std::string& line) {
    for (HostConnection& c : connections_) {
        c.stream->send(line);  // failures ignored: the match is ending
    }
}

bool HostConnections::name_held_elsewhere(const std::string& name, std::uint64_t except) const {
    return std::any_of(connections_.begin(), connections_.end(), [&](const HostConnection& c) {
        // An unset optional equals no string, so an entry with neither name set does not match.
        return c.id != except && (c.binding.name == name || c.pending_name == name);
    });
}

void HostConnections::close(std::size_t index, const std::string& why) {
    const HostConnection& c = connections_[index];
    // Logged before the erase, which ends the life of the entry c refers to.
    log_info("[HOST] Closed " + c.address + (c.binding.name ? " (" + *c.binding.name + ")" : "") +
             ": " + why);
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace kelvaro
