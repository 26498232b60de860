/*
 * Keeps the open lobbies in two maps that must agree: the lobbies by id, with their members, and
 * the lobby each player is in. A change makes its checks before it edits anything, so a refused
 * request leaves the book as it was; the frames for the remaining members are built after the edit
 * and show the new state. Single memberships change through add_member and remove_member, which
 * update both maps. Calls must not overlap, because they hold references into the maps while
 * editing them.
 */
#include "server/lobbies/lobby_book.h"

#include <algorithm>

#include "server/lobbies/join_ticket.h"
#include "server/lobbies/lobby_records.h"
#include "server/lobbies/lobby_rules.h"

namespace kelvaro::server {

namespace {

constexpr const char* UNKNOWN_SERVER = "Unknown server";
constexpr const char* NOT_IN_LOBBY = "You are not in this lobby";

// For events that must each arrive: `update` is false, so a later frame may not take this one's
// place.
LobbyNotice notice(std::int64_t lobby_id, std::vector<std::int64_t> recipients, std::string frame) {
    return {std::move(recipients), std::move(frame), lobby_id, false};
}

// The lobby as it is now, to its members.
LobbyNotice update_notice(const Lobby& lobby) {
    return {member_ids(lobby), lobby_update_event(lobby), lobby.id, true};
}

}  // namespace

// The kick is tested first, so a kicked player is told of it even when the lobby is also full.
std::optional<std::string> join_refusal(const Lobby& lobby, std::int64_t player_id) {
    if (lobby.was_kicked(player_id)) {
        return "You were kicked from this server";
    }
    if (lobby.is_full()) {
        return "Server is full";
    }
    return std::nullopt;
}

std::vector<std::int64_t> member_ids(const Lobby& lobby) {
    std::vector<std::int64_t> ids;
    ids.reserve(lobby.members.size());
    for (const auto& member : lobby.members) {
        ids.push_back(member.player.id);
    }
    return ids;
}

// The pointer stays good while other lobbies come and go, as map nodes do not move, but not once
// this lobby closes.
const Lobby* LobbyBook::find(std::int64_t id) const {
    const auto it = lobbies_.find(id);
    return it == lobbies_.end() ? nullptr : &it->second;
}

std::vector<Lobby> LobbyBook::newest(std::size_t limit) const {
    std::vector<Lobby> out;
    // Walks from the highest id down, which is newest first as long as ids are handed out in
    // rising order.
    for (auto it = lobbies_.rbegin(); it != lobbies_.rend() && out.size() < limit; ++it) {
        out.push_back(it->second);
    }
    return out;
}

std::optional<std::int64_t> LobbyBook::lobby_of(std::int64_t player_id) const {
    const auto it = lobby_of_.find(player_id);
    return it == lobby_of_.end() ? std::nullopt : std::optional(it->second);
}

// Copies the lobby into the outcome, so call it after the last edit.
LobbyOutcome LobbyBook::changed(const Lobby& lobby, std::vector<LobbyNotice> notices) const {
    return {std::nullopt, std::move(notices), lobby};
}

bool LobbyBook::closes_when_left(std::int64_t player_id) const {
    const auto current = lobby_of(player_id);
    // Dereferenced without a test: an entry in lobby_of_ always names an open lobby, because
    // remove_member erases the player's entry before it closes a lobby.
    return current && find(*current)->members.size() == 1;
}

// Counts by creator, not by leader or membership: a lobby its creator has left still counts while
// others keep it open.
std::size_t LobbyBook::open_lobbies_of(const LobbyPlayer& creator) const {
    std::size_t count = 0;
    for (const auto& [id, lobby] : lobbies_) {
        count += lobby.creator_id == creator.id ? 1 : 0;
    }
    // The lobby the creator is about to leave closes if nobody else is in it.
    const auto current = lobby_of(creator.id);
    // The creator test matters, since a player alone in a lobby someone else created has nothing
    // in the count to take off. With two lobbies created and the creator alone in one of them, the
    // result is 1.
    if (current && find(*current)->creator_id == creator.id && closes_when_left(creator.id)) {
        --count;
    }
    return count;
}

void LobbyBook::add_member(Lobby& lobby, const LobbyPlayer& player, double now) {
    lobby.members.push_back({player, false, now});
    lobby_of_[player.id] = lobby.id;
}

LobbyOutcome LobbyBook::create(NewLobby wanted, const LobbyPlayer& creator, double now,
                               std::size_t online_players) {
    const bool leaves_one = closes_when_left(creator.id);
    // The cap follows the players online between two bounds. With max_lobbies 100 and a ceiling of
    // 500, 30 players give 100, 240 give 240 and 900 give 500.
    const std::size_t cap =
        std::min(std::max(limits_.max_lobbies, online_players), limits_.max_lobbies_ceiling);
    // A lobby that closes through this very request does not count: at a cap of 100 with 100 open,
    // a player alone in one of them may still create. The subtraction cannot wrap, as that lobby
    // is itself in the map.
    if (lobbies_.size() - (leaves_one ? 1 : 0) >= cap) {
        return LobbyOutcome::refused("Too many servers are open (" + std::to_string(cap) +
                                     "); join one, or try again later");
    }
    if (open_lobbies_of(creator) >= limits_.per_creator) {
        return LobbyOutcome::refused("You already have " + std::to_string(limits_.per_creator) +
                                     " servers open; leave one first");
    }
    std::vector<LobbyNotice> notices;
    // Left only after both limits have passed, so a refused creator keeps the old lobby. Its
    // remaining members get their update through the same notices.
    if (const auto current = lobby_of(creator.id)) {
        remove_member(*current, creator.id, notices, false);
    }
    Lobby lobby;
    lobby.id = wanted.id;
    lobby.name = std::move(wanted.name);
    lobby.map = std::move(wanted.map);
    lobby.max_players = wanted.max_players;
    lobby.is_private = !wanted.password_hash.empty();
    lobby.password_hash = std::move(wanted.password_hash);
    lobby.creator_id = creator.id;
    lobby.created_by = creator.username;
    lobby.leader_id = creator.id;
    // emplace would keep an existing lobby of the same id and drop this one, so `wanted.id` must
    // be unused.
    Lobby& stored = lobbies_.emplace(lobby.id, std::move(lobby)).first->second;
    add_member(stored, creator, now);
    // Built after add_member, so that the creator is among the recipients and in the frame.
    notices.push_back(update_notice(stored));
    return changed(stored, std::move(notices));
}

LobbyOutcome LobbyBook::join(std::int64_t id, const LobbyPlayer& player, bool password_checked,
                             double now) {
    const auto it = lobbies_.find(id);
    if (it == lobbies_.end()) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    Lobby& lobby = it->second;
    // Comes before the refusals: a member who asks again succeeds even when the lobby is full or
    // no password was checked.
    if (lobby.member(player.id)) {
        return changed(lobby);  // already in: nothing changes
    }
    if (auto refusal = join_refusal(lobby, player.id)) {
        return LobbyOutcome::refused(std::move(*refusal));
    }
    if (lobby.is_private && !password_checked) {
        return LobbyOutcome::refused("Wrong password");
    }
    std::vector<LobbyNotice> notices;
    if (const auto current = lobby_of(player.id)) {
        // This is a different lobby, since members of the wanted one returned above. It may close
        // here, and `lobby` stays valid because erasing one map entry leaves references to the
        // others intact.
        remove_member(*current, player.id, notices, false);
    }
    add_member(lobby, player, now);
    notices.push_back(update_notice(lobby));
    return changed(lobby, std::move(notices));
}

// The player must be a member of lobby `id`: the entry in lobby_of_ is erased without comparing
// ids, so a wrong id would cut the player loose from another lobby that still lists him.
void LobbyBook::remove_member(std::int64_t id, std::int64_t player_id,
                              std::vector<LobbyNotice>& notices, bool tell_leaver) {
    const auto it = lobbies_.find(id);
    if (it == lobbies_.end()) {
        return;
    }
    Lobby& lobby = it->second;
    std::erase_if(lobby.members, [&](const LobbyMember& m) { return m.player.id == player_id; });
    lobby_of_.erase(player_id);
    if (lobby.members.empty()) {
        if (tell_leaver) {
            notices.push_back(notice(id, {player_id}, lobby_closed_event(id, "empty")));
        }
        // Ends the life of `lobby`, hence the return. The id is kept in closed_ for take_closed.
        lobbies_.erase(id);
        closed_.push_back(id);
        return;
    }
    if (lobby.leader_id == player_id) {
        // Members stand in joining order, so the front one has been here longest. This precedes
        // the update so that the frame names the new leader.
        lobby.leader_id = lobby.members.front().player.id;
    }
    notices.push_back(update_notice(lobby));
}

LobbyOutcome LobbyBook::leave(std::int64_t id, std::int64_t player_id) {
    const Lobby* lobby = find(id);
    if (!lobby) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    if (!lobby->member(player_id)) {
        return LobbyOutcome::refused(NOT_IN_LOBBY);
    }
    std::vector<LobbyNotice> notices;
    remove_member(id, player_id, notices, false);
    // Looked up again, because the lobby is gone if its last member just left; the outcome then
    // carries none.
    const Lobby* after = find(id);
    return {std::nullopt, std::move(notices), after ? std::optional(*after) : std::nullopt};
}

LobbyOutcome LobbyBook::kick(std::int64_t id, std::int64_t leader_id,
                             const std::string& target_name) {
    const auto it = lobbies_.find(id);
    if (it == lobbies_.end()) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    Lobby& lobby = it->second;
    if (lobby.leader_id != leader_id) {
        return LobbyOutcome::refused("Only the lobby leader can kick players");
    }
    const auto target = std::find_if(
        lobby.members.begin(), lobby.members.end(),
        [&](const LobbyMember& m) { return same_player_name(m.player.username, target_name); });
    if (target == lobby.members.end()) {
        return LobbyOutcome::refused("That player is not in this lobby");
    }
    if (target->player.id == leader_id) {
        return LobbyOutcome::refused("You cannot kick yourself; leave the lobby instead");
    }
    // Copied out, since remove_member erases the element `target` points to.
    const std::int64_t target_id = target->player.id;
    lobby.kicked.push_back(target_id);
    // The list is bounded: once enough later kicks push an id out, that player may join again.
    if (lobby.kicked.size() > LOBBY_KICKS_REMEMBERED) {
        lobby.kicked.pop_front();
    }
    std::vector<LobbyNotice> notices;
    notices.push_back(notice(id, {target_id}, kicked_event(id, lobby.leader()->player.username)));
    // The leader is never the target, so at least one member stays and `lobby` is still valid
    // below.
    remove_member(id, target_id, notices, false);
    return changed(lobby, std::move(notices));
}

LobbyOutcome LobbyBook::set_ready(std::int64_t id, std::int64_t player_id, bool ready) {
    const auto it = lobbies_.find(id);
    if (it == lobbies_.end()) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    LobbyMember* member = it->second.member(player_id);
    if (!member) {
        return LobbyOutcome::refused(NOT_IN_LOBBY);
    }
    // An unchanged flag succeeds without a push, so repeated requests cause no traffic to the
    // members.
    if (member->ready == ready) {
        return changed(it->second);
    }
    member->ready = ready;
    return changed(it->second, {update_notice(it->second)});
}

// Changes nothing, so a caller can ask before preparing a match. A recorded peer match does not
// block a new start, only a server-run one does.
LobbyOutcome LobbyBook::check_start(std::int64_t id, std::int64_t player_id) const {
    const Lobby* lobby = find(id);
    if (!lobby) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    if (lobby->leader_id != player_id) {
        return LobbyOutcome::refused("Only the lobby leader can start the match");
    }
    // A server-run match holds the lobby until it is booked (end_server_match); a peer start
    // meanwhile would send the members elsewhere while they still play here.
    if (lobby->match && lobby->match->mode == "backend") {
        return LobbyOutcome::refused("This lobby's match is still running");
    }
    return changed(*lobby);
}

LobbyOutcome LobbyBook::start(std::int64_t id, std::int64_t player_id, LobbyMatch match) {
    // Checked again even if the caller already asked, as the leader or the match may have changed
    // in between.
    auto outcome = check_start(id, player_id);
    if (!outcome.ok()) {
        return outcome;
    }
    Lobby& lobby = lobbies_.at(id);
    lobby.match = std::move(match);
    // Without tickets one frame serves everyone. With them each member gets a frame of his own, so
    // nobody sees another's ticket.
    if (lobby.match->join_tickets.empty()) {
        return changed(lobby, {notice(id, member_ids(lobby), match_start_event(lobby))});
    }
    std::vector<LobbyNotice> notices;
    for (const LobbyMember& member : lobby.members) {
        // A member without an entry, such as one who joined after the tickets were made, gets the
        // event with an empty ticket.
        const auto ticket = lobby.match->join_tickets.find(member.player.id);
        notices.push_back(notice(
            id, {member.player.id},
            match_start_event(lobby, ticket != lobby.match->join_tickets.end() ? ticket->second
                                                                               : std::string())));
    }
    return changed(lobby, std::move(notices));
}

LobbyOutcome LobbyBook::check_take_over(std::int64_t id, std::int64_t member_id) const {
    const Lobby* lobby = find(id);
    if (!lobby) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    if (!lobby->member(member_id)) {
        return LobbyOutcome::refused("You are not in this lobby");
    }
    // Once take_over has stored a "backend" match, further reports from other members are refused
    // here, so the match is handed over once.
    if (!lobby->match || lobby->match->mode != "peer") {
        return LobbyOutcome::refused("No peer match has started in this lobby");
    }
    return changed(*lobby);
}

LobbyOutcome LobbyBook::take_over(std::int64_t id, std::int64_t member_id, LobbyMatch match) {
    auto outcome = check_take_over(id, member_id);
    if (!outcome.ok()) {
        return outcome;
    }
    Lobby& lobby = lobbies_.at(id);
    // Replaces the whole peer match, its join tickets included, so check_ticket no longer accepts
    // them.
    lobby.match = std::move(match);
    return changed(lobby, {notice(id, member_ids(lobby), match_start_event(lobby))});
}

LobbyOutcome LobbyBook::end_server_match(std::int64_t id) {
    const auto it = lobbies_.find(id);
    if (it == lobbies_.end()) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    Lobby& lobby = it->second;
    if (!lobby.match || lobby.match->mode != "backend") {
        return changed(lobby);
    }
    // Clearing the match is what lets check_start pass again.
    lobby.match.reset();
    return changed(lobby, {update_notice(lobby)});
}

LobbyOutcome LobbyBook::check_ticket(std::int64_t id, std::int64_t asker_id,
                                     const std::string& username, const std::string& ticket) const {
    const Lobby* lobby = find(id);
    if (!lobby) {
        return LobbyOutcome::refused(UNKNOWN_SERVER);
    }
    const bool peer = lobby->match && lobby->match->mode == "peer";
    // A host that has left the lobby has no say over who joins it any more.
    const bool hosting =
        peer && lobby->match->host_player_id == asker_id && lobby->member(asker_id);
    // Leader and host can be different players, as leadership may pass on during a match. Anyone
    // else is turned away before the name is looked up, and so cannot learn who is in the lobby.
    if (lobby->leader_id != asker_id && !hosting) {
        return LobbyOutcome::refused("Only the lobby leader or its match host can check members");
    }
    const LobbyMember* member = lobby->member_named(username);
    if (!member) {
        return LobbyOutcome::refused("That player is not in this lobby");
    }
    if (!peer) {
        return LobbyOutcome::refused("No peer match has started in this lobby");
    }
    // Looked up by player id. Someone who joined after the match started has no entry and is
    // refused like a wrong ticket.
    const auto expected = lobby->match->join_tickets.find(member->player.id);
    if (expected == lobby->match->join_tickets.end() || !ticket_matches(expected->second, ticket)) {
        return LobbyOutcome::refused("That player's join ticket is not valid");
    }
    return changed(*lobby);
}

std::vector<LobbyNotice> LobbyBook::sweep_absent(const std::vector<std::string>& online,
                                                 double now) {
    const double grace = static_cast<double>(limits_.grace.count());
    std::vector<std::pair<std::int64_t, std::int64_t>> gone;  // lobby id, player id
    for (auto& [id, lobby] : lobbies_) {
        for (auto& member : lobby.members) {
            // The binary search relies on `online` being sorted; in an unsorted list present
            // players could be missed and later removed.
            if (std::binary_search(online.begin(), online.end(), member.player.username)) {
                member.last_present = now;
            } else if (now - member.last_present >= grace) {
                gone.emplace_back(id, member.player.id);
            }
        }
    }
    std::vector<LobbyNotice> notices;
    // Done after the scan, because remove_member erases members and whole lobbies that the loops
    // above are walking. If all members of a lobby go, the last one removed is told that it
    // closed.
    for (const auto& [id, player_id] : gone) {
        remove_member(id, player_id, notices, true);
    }
    return notices;
}

std::vector<LobbyNotice> LobbyBook::close_all(const std::string& reason) {
    std::vector<LobbyNotice> notices;
    for (const auto& [id, lobby] : lobbies_) {
        // Recipients are gathered here, before the maps are cleared and the memberships lost.
        notices.push_back(notice(id, member_ids(lobby), lobby_closed_event(id, reason)));
        closed_.push_back(id);
    }
    lobbies_.clear();
    lobby_of_.clear();
    return notices;
}

}  // namespace kelvaro::server
