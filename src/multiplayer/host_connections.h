#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/line_framer.h"
#include "match/peer_messages.h"
#include "net/tcp_listener.h"

namespace kelvaro {

class JoinVerifier;

// One client connection of a peer host: its socket, its unfinished line and who it speaks for.
struct HostConnection {
    std::uint64_t id = 0;
    std::unique_ptr<TcpStream> stream;
    std::string address;
    LineFramer framer{HOST_INPUT_LINE_LIMIT};
    PeerBinding binding;
    std::optional<std::string> pending_name;  // the name a join being checked asks for
    JoinMessage pending_join;
    double opened_at = 0.0;  // seconds of the steady clock
};

// The host's connections and the socket work of a tick: accepting up to the lobby's size,
// one read per connection, the join checks, the sends. Connections that fail, send a line
// over the limit or a value that cannot be used, are refused by the backend or never join in
// time are closed; their players stay in the match.
class HostConnections {
  public:
    HostConnections(std::size_t max_connections, double join_deadline_seconds)
        : max_connections_(max_connections), join_deadline_(join_deadline_seconds) {}

    // From now on at most `max_connections` at once (the open ones stay).
    void cap_connections(std::size_t max_connections) { max_connections_ = max_connections; }
    void accept_from(TcpListener& listener, double now);
    // One read from each connection, every complete line handled as a message.
    void read_all(MatchState& state, PeerMessageRules rules, JoinVerifier* verifier);
    // Applies the backend's answers: a member joins, anyone else is closed.
    void settle_joins(MatchState& state, const PeerMessageRules& rules, JoinVerifier& verifier);
    // Closes the connections that have not joined `join_deadline` seconds after they opened
    // (`now` and the opening times are seconds of the steady clock).
    void close_unjoined(double now);
    // Sends `line` to every connection that plays (every one when joins are not checked).
    void send_to_players(const std::string& line, bool joined_only);
    void send_to_all(const std::string& line);

    std::size_t size() const { return connections_.size(); }
    const std::vector<HostConnection>& connections() const { return connections_; }

  private:
    bool name_held_elsewhere(const std::string& name, std::uint64_t except) const;
    // False when the connection is to be closed.
    bool read_once(HostConnection& connection, MatchState& state, PeerMessageRules rules,
                   JoinVerifier* verifier);
    void close(std::size_t index, const std::string& why);

    std::size_t max_connections_;
    double join_deadline_;
    std::uint64_t next_id_ = 1;
    std::vector<HostConnection> connections_;
};

}  // namespace kelvaro
