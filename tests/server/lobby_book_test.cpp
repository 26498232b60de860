/*
 * Drives a LobbyBook directly, with no server, socket or clock: the time is a plain argument,
 * counted in seconds. A call returns an outcome that holds a refusal or the notices to push, and
 * the tests compare those with the state read back through find, lobby_of, size and take_closed.
 * Each test builds its own book, but the steps inside a test build on one another, since members,
 * leadership and kicks carry over from line to line. The order of the notices is part of what is
 * checked; the order of recipients within a notice is not.
 */
#include "server/lobbies/lobby_book.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/json_store.h"
#include "server/lobbies/lobby_records.h"

namespace kelvaro::server {
namespace {

// The ids 1 to 4 are what the expected recipient lists hold, so {2, 3} reads as bob and cat.
const LobbyPlayer AMY{1, "amy", "player"};
const LobbyPlayer BOB{2, "bob", "player"};
const LobbyPlayer CAT{3, "cat", "player"};
const LobbyPlayer DAN{4, "dan", "player"};

// Fills NewLobby by position: id, name, map, maximum of players, password hash. The name follows
// from the id, so lobby 2 is "room 2" in the listing test. A maximum of 0 asks for an unlimited
// lobby, which is still held to UNLIMITED_LOBBY_CAP.
LobbyBook::NewLobby new_lobby(std::int64_t id, int max_players = 4, std::string hash = "") {
    return {id, "room " + std::to_string(id), "grass", max_players, std::move(hash)};
}

// Keeps the order in which the lobby holds its members. Callers compare it unsorted, so a change
// to the join order shows up as a failure.
std::vector<std::string> names(const Lobby& lobby) {
    std::vector<std::string> out;
    for (const auto& member : lobby.members) {
        out.push_back(member.player.username);
    }
    return out;
}

// The pushes of one outcome as (type, recipients) pairs, in order.
std::vector<std::pair<std::string, std::vector<std::int64_t>>> pushes(
    const std::vector<LobbyNotice>& notices) {
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> out;
    for (const auto& notice : notices) {
        // Sorted in a copy, because the notices are const and the book's order of recipients is of
        // no interest to the tests.
        auto recipients = notice.recipients;
        std::sort(recipients.begin(), recipients.end());
        // A frame without a string "type" makes get throw, which gtest reports as a failure of the
        // running test.
        out.emplace_back(Json::parse(notice.frame)["type"].get<std::string>(), recipients);
    }
    return out;
}

using Pushes = std::vector<std::pair<std::string, std::vector<std::int64_t>>>;

TEST(LobbyBook, TheCreatorLeadsAndLeadershipPassesInJoinOrderUntilTheLobbyCloses) {
    LobbyBook book({});
    // ASSERT rather than EXPECT for the set-up: find() gives null for a lobby that is not there,
    // and the lines below dereference its result.
    ASSERT_TRUE(book.create(new_lobby(7), AMY, 100).ok());
    for (const auto& player : {BOB, CAT}) {
        ASSERT_TRUE(book.join(7, player, false, 100).ok());
    }
    EXPECT_EQ(names(*book.find(7)), (std::vector<std::string>{"amy", "bob", "cat"}));
    EXPECT_EQ(book.find(7)->leader_id, AMY.id);

    const auto amy_leaves = book.leave(7, AMY.id);
    ASSERT_TRUE(amy_leaves.ok());
    EXPECT_EQ(book.find(7)->leader_id, BOB.id) << "the longest-standing member leads next";
    // Amy is not among the recipients: whoever leaves gets no update about the lobby left behind.
    EXPECT_EQ(pushes(amy_leaves.notices), (Pushes{{"lobby_update", {2, 3}}}));
    // The frame names the leader by username, while the lobby itself keeps the id.
    EXPECT_EQ(Json::parse(amy_leaves.notices[0].frame)["data"]["leader"], "bob");

    // Cat joined last and does not lead, so this step separates "a member left" from "the leader
    // left".
    ASSERT_TRUE(book.leave(7, CAT.id).ok());
    EXPECT_EQ(book.find(7)->leader_id, BOB.id) << "a member leaving keeps the leader";
    const auto last = book.leave(7, BOB.id);
    ASSERT_TRUE(last.ok());
    // The call succeeds but has no lobby to hand back, so callers must test `lobby` before reading
    // it, even when ok() is true.
    EXPECT_FALSE(last.lobby.has_value());
    EXPECT_EQ(book.find(7), nullptr) << "an empty lobby closes";
    EXPECT_TRUE(last.notices.empty()) << "whoever closed it by leaving knows";
    // No notice reports this closing, so the closed id has to be picked up from take_closed.
    EXPECT_EQ(book.take_closed(), std::vector<std::int64_t>{7});
    // The lobby is looked up before the membership: bob is told that it is unknown, not that he is
    // no member.
    EXPECT_EQ(book.leave(7, BOB.id).refusal, "Unknown server");
}

TEST(LobbyBook, APlayerIsInOneLobbyAtATime) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    ASSERT_TRUE(book.create(new_lobby(2), CAT, 0).ok());

    // Joining another lobby leaves the first: its members hear of it, then the new lobby's.
    const auto moved = book.join(2, BOB, false, 0);
    ASSERT_TRUE(moved.ok());
    // One call, two notices, in this order: amy, left behind in lobby 1, then cat and bob in lobby
    // 2. Bob is in the second list because he is already a member when it is drawn up.
    EXPECT_EQ(pushes(moved.notices), (Pushes{{"lobby_update", {1}}, {"lobby_update", {2, 3}}}));
    EXPECT_EQ(names(*book.find(1)), std::vector<std::string>{"amy"});
    EXPECT_EQ(book.lobby_of(BOB.id), 2);

    // Creating a lobby leaves the old one too, which closes when that empties it; the creator
    // is told of the new lobby.
    const auto created = book.create(new_lobby(3), AMY, 0);
    ASSERT_TRUE(created.ok());
    // Amy was alone in lobby 1, so its closing leaves nobody to notify and the single notice is
    // about lobby 3.
    EXPECT_EQ(pushes(created.notices), (Pushes{{"lobby_update", {1}}}));
    EXPECT_EQ(book.find(1), nullptr);
    // A lobby emptied by a move is reported here just as one emptied by leave().
    EXPECT_EQ(book.take_closed(), std::vector<std::int64_t>{1});
    EXPECT_EQ(book.lobby_of(AMY.id), 3);

    // Joining one's own lobby again changes nothing and tells nobody.
    const auto again = book.join(3, AMY, false, 0);
    EXPECT_TRUE(again.ok());
    EXPECT_TRUE(again.notices.empty());
    EXPECT_EQ(book.find(3)->members.size(), 1u);
}

TEST(LobbyBook, JoinRefusals) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1, 2), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    // The hash makes lobby 2 private. The book is not given a password to compare; join() takes a
    // flag saying whether the caller has checked it.
    ASSERT_TRUE(book.create(new_lobby(2, 4, "$argon2id$x"), CAT, 0).ok());
    ASSERT_TRUE(book.join(2, BOB, true, 0).ok());  // bob leaves lobby 1
    // Leaves bob in no lobby and barred from lobby 2, which the cases below need.
    ASSERT_TRUE(book.kick(2, CAT.id, "bob").ok());
    ASSERT_TRUE(book.join(1, DAN, false, 0).ok());  // lobby 1 is full again: amy, dan

    // Each case is set up so that one reason applies. The kicked player passes the password flag
    // as true, so the password cannot be what stops him; amy was not kicked, and lobby 2 holds cat
    // alone out of 4, so what stops her is the password.
    struct Case {
        const char* what;
        std::int64_t lobby;
        LobbyPlayer player;
        bool password_checked;
        const char* refusal;
    };
    const Case cases[] = {
        {"no such lobby", 9, BOB, false, "Unknown server"},
        {"full at its maximum of 2", 1, BOB, false, "Server is full"},
        {"kicked before", 2, BOB, true, "You were kicked from this server"},
        {"private without its password", 2, AMY, false, "Wrong password"},
    };
    for (const auto& c : cases) {
        // The refusal has to be settled before the player is taken out of the present lobby. Amy
        // asks for lobby 2 while she sits in lobby 1, and would otherwise lose her place for
        // nothing.
        const auto outcome = book.join(c.lobby, c.player, c.password_checked, 0);
        EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
        EXPECT_TRUE(outcome.notices.empty()) << c.what;
    }
    EXPECT_EQ(book.lobby_of(AMY.id), 1) << "a refused join leaves the player where they were";
    // Bob was kicked out of lobby 2 and then refused three times, so none of those attempts may
    // have left him listed anywhere.
    EXPECT_EQ(book.lobby_of(BOB.id), std::nullopt);
}

TEST(LobbyBook, UnlimitedLobbiesStopAtTheirCap) {
    LobbyBook book({});
    // The owner's 1000 and the latecomer's 999 must differ from the ids used in the loop. With a
    // cap above 999 the loop would already have added player 999, and the last join would be a
    // repeat instead of a refusal.
    const LobbyPlayer owner{1000, "owner", "owner"};
    ASSERT_TRUE(book.create(new_lobby(1, 0), owner, 0).ok());
    // Starts at 1 because the owner already fills one place: the loop adds UNLIMITED_LOBBY_CAP - 1
    // players, which brings the lobby exactly to its cap.
    for (std::int64_t id = 1; id < static_cast<std::int64_t>(UNLIMITED_LOBBY_CAP); ++id) {
        ASSERT_TRUE(book.join(1, {id, "p" + std::to_string(id), "player"}, false, 0).ok()) << id;
    }
    EXPECT_EQ(book.find(1)->members.size(), UNLIMITED_LOBBY_CAP);
    EXPECT_EQ(book.join(1, {999, "late", "player"}, false, 0).refusal, "Server is full");
}

TEST(LobbyBook, LobbyCountLimits) {
    LobbyLimits limits;
    // The two limits are set apart so that each can be hit alone: 3 lobbies on the whole server, 2
    // for one creator.
    limits.max_lobbies = 3;
    limits.per_creator = 2;
    LobbyBook book(limits);
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    // Lobby 1 still counts as amy's after she has moved on, because the limit goes by who created
    // a lobby and not by who is in it.
    ASSERT_TRUE(book.create(new_lobby(2), AMY, 0).ok());  // lobby 1 stays open with bob
    ASSERT_TRUE(book.join(2, CAT, false, 0).ok());

    // Two open lobbies of amy's; a third is refused, but one she would empty by leaving it
    // does not count.
    EXPECT_EQ(book.create(new_lobby(3), AMY, 0).refusal,
              "You already have 2 servers open; leave one first");
    // Now amy is alone in lobby 2. Moving out closes it, and her count goes 2 - 1 + 1 = 2, which
    // is within the limit.
    ASSERT_TRUE(book.leave(2, CAT.id).ok());
    EXPECT_TRUE(book.create(new_lobby(3), AMY, 0).ok()) << "lobby 2 closes as she moves";
    EXPECT_EQ(book.find(2), nullptr);

    // Brings the server to its limit with lobbies 1, 3 and 4.
    ASSERT_TRUE(book.create(new_lobby(4), CAT, 0).ok());
    EXPECT_EQ(book.size(), 3u);
    // Dan has created nothing and sits in no lobby, so his own limit is not in play and his move
    // frees no place.
    EXPECT_EQ(book.create(new_lobby(5), DAN, 0).refusal,
              "Too many servers are open (3); join one, or try again later");
    // A creator who empties a lobby by moving frees its place.
    EXPECT_TRUE(book.create(new_lobby(6), CAT, 0).ok());
    EXPECT_EQ(book.size(), 3u);
}

TEST(LobbyBook, TheServerWideCapGrowsWithThePlayersOnlineUpToItsCeiling) {
    LobbyLimits limits;
    limits.max_lobbies = 2;
    limits.max_lobbies_ceiling = 4;
    LobbyBook book(limits);
    // The last argument is the number of players online. The limit is that number, but at least
    // max_lobbies and at most max_lobbies_ceiling: here 0 and 2 online give 2, 3 give 3, and 100
    // give 4.
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0, 0).ok());
    ASSERT_TRUE(book.create(new_lobby(2), BOB, 0, 0).ok());
    EXPECT_EQ(book.create(new_lobby(3), CAT, 0, 2).refusal,
              "Too many servers are open (2); join one, or try again later");
    // Id 3 was refused two lines up and is accepted now, so a refused create must leave no trace
    // of its id.
    ASSERT_TRUE(book.create(new_lobby(3), CAT, 0, 3).ok()) << "one lobby for each player online";
    EXPECT_EQ(book.create(new_lobby(4), DAN, 0, 3).refusal,
              "Too many servers are open (3); join one, or try again later");
    ASSERT_TRUE(book.create(new_lobby(4), DAN, 0, 100).ok());
    EXPECT_EQ(book.create(new_lobby(5), {5, "eve", "player"}, 0, 100).refusal,
              "Too many servers are open (4); join one, or try again later")
        << "never beyond the ceiling";
}

TEST(LobbyBook, OnlyTheLeaderKicksAndStartsAndKickedPlayersStayOut) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    ASSERT_TRUE(book.join(1, CAT, false, 0).ok());

    struct Case {
        const char* what;
        std::int64_t actor;
        const char* target;
        const char* refusal;
    };
    // Cat is a member and amy leads, so the first two cases fail for the stated reason alone. The
    // kicks are refused without effect: cat is still among the recipients further down.
    const Case refused[] = {
        {"a member who does not lead", BOB.id, "cat", "Only the lobby leader can kick players"},
        {"the leader on herself", AMY.id, "amy",
         "You cannot kick yourself; leave the lobby instead"},
        {"somebody not in the lobby", AMY.id, "dan", "That player is not in this lobby"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(book.kick(1, c.actor, c.target).refusal, c.refusal) << c.what;
    }
    // check_start and start both test for the leader. Passing the first does not spare a caller
    // the second, since leadership can pass to somebody else in between.
    EXPECT_EQ(book.check_start(1, BOB.id).refusal, "Only the lobby leader can start the match");
    EXPECT_EQ(book.start(1, CAT.id, {}).refusal, "Only the lobby leader can start the match");
    EXPECT_FALSE(book.find(1)->match.has_value());

    const auto kicked = book.kick(1, AMY.id, "BOB");  // names in any letter case
    ASSERT_TRUE(kicked.ok());
    // The kicked player gets a frame of his own, ahead of the update, and is left out of the
    // update's recipients.
    EXPECT_EQ(pushes(kicked.notices), (Pushes{{"kicked", {2}}, {"lobby_update", {1, 3}}}));
    const auto kicked_frame = Json::parse(kicked.notices[0].frame);
    // The lobby id travels twice, as the frame's `id` and as `server_id` in its data, and both
    // have to agree.
    EXPECT_EQ(kicked_frame["id"], 1);
    EXPECT_EQ(kicked_frame["data"]["server_id"], 1);
    EXPECT_EQ(book.lobby_of(BOB.id), std::nullopt);
    // Two of the four places are free here, so it is the kick that keeps bob out and not a full
    // lobby.
    EXPECT_EQ(book.join(1, BOB, false, 0).refusal, "You were kicked from this server");
    EXPECT_TRUE(book.join(1, DAN, false, 0).ok());

    // No join tickets are set, so one match_start frame can serve the whole lobby. The ticket test
    // below shows the other form, with one frame per member.
    LobbyMatch match;
    match.mode = "peer";
    match.host = "10.0.0.5";
    match.port = 40123;
    match.host_player_id = AMY.id;
    match.host_username = "amy";
    const auto started = book.start(1, AMY.id, match);
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(pushes(started.notices), (Pushes{{"match_start", {1, 3, 4}}}));
    const auto start_frame = Json::parse(started.notices[0].frame);
    EXPECT_EQ(start_frame["id"], 1);
    // Compares the whole object, so an extra field fails too: host_player_id is set on the match
    // but must not reach the frame.
    EXPECT_EQ(start_frame["data"], (Json{{"server_id", 1},
                                         {"map", "grass"},
                                         {"mode", "peer"},
                                         {"host", "10.0.0.5"},
                                         {"port", 40123},
                                         {"host_username", "amy"}}));
}

TEST(LobbyBook, ReadyIsPushedOnlyWhenItChanges) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    const auto ready = book.set_ready(1, BOB.id, true);
    ASSERT_TRUE(ready.ok());
    // Bob, who changed the flag, is among the recipients and learns the new state the same way as
    // amy.
    EXPECT_EQ(pushes(ready.notices), (Pushes{{"lobby_update", {1, 2}}}));
    const auto members = Json::parse(ready.notices[0].frame)["data"]["members"];
    // Index 1 is bob because he joined second.
    EXPECT_EQ(members[1], (Json{{"username", "bob"}, {"ready", true}, {"rank", "player"}}));
    EXPECT_TRUE(book.set_ready(1, BOB.id, true).notices.empty());
    EXPECT_EQ(book.set_ready(1, CAT.id, true).refusal, "You are not in this lobby");
}

TEST(LobbyBook, JoinTicketsAreCheckedForTheLeaderOrTheMatchHostOnly) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    ASSERT_TRUE(book.join(1, CAT, false, 0).ok());
    // Amy leads and cat is a member, so the missing match is the one thing wrong with this call.
    EXPECT_EQ(book.check_ticket(1, AMY.id, "cat", "t-cat").refusal,
              "No peer match has started in this lobby");
    LobbyMatch match;
    match.mode = "peer";
    match.host_player_id = AMY.id;
    // Tickets are keyed by player id and differ, so members can no longer share one frame.
    match.join_tickets = {{AMY.id, "t-amy"}, {BOB.id, "t-bob"}, {CAT.id, "t-cat"}};
    const auto started = book.start(1, AMY.id, match);
    ASSERT_TRUE(started.ok());
    ASSERT_EQ(started.notices.size(), 3u) << "one match_start per member, each with its ticket";
    for (const auto& n : started.notices) {
        // ASSERT because recipients[0] is read just below.
        ASSERT_EQ(n.recipients.size(), 1u);
        const auto ticket = Json::parse(n.frame)["data"]["join_ticket"];
        EXPECT_EQ(ticket, n.recipients[0] == BOB.id   ? "t-bob"
                          : n.recipients[0] == CAT.id ? "t-cat"
                                                      : "t-amy");
    }
    struct Case {
        const char* what;
        bool after_amy_left;  // bob leads then; amy hosted the match
        std::int64_t asker;
        std::string member;
        std::string ticket;
        // nullopt means the ticket is accepted: the comparison then demands that check_ticket gave
        // no refusal.
        std::optional<std::string> refusal;
    };
    const std::string not_asker = "Only the lobby leader or its match host can check members";
    // The asker is judged before the member asked about: bob asking for dan, who is not in the
    // lobby, hears about his own standing and learns nothing of dan's. "t-ca" is the start of the
    // right ticket, so a comparison by prefix would wrongly accept it. Once amy has left, neither
    // being the match's host nor holding her own correct ticket counts, because membership is
    // checked as it stands at the time of the call.
    const Case cases[] = {
        {"the leader, who hosts, asks", false, AMY.id, "cat", "t-cat", std::nullopt},
        {"names compare as accounts do", false, AMY.id, "Cat", "t-cat", std::nullopt},
        {"another member's ticket", false, AMY.id, "cat", "t-bob",
         "That player's join ticket is not valid"},
        {"a ticket one character short", false, AMY.id, "cat", "t-ca",
         "That player's join ticket is not valid"},
        {"another member asks", false, CAT.id, "bob", "t-bob", not_asker},
        {"not a member", false, BOB.id, "dan", "t-dan", not_asker},
        {"not a member, asked by the leader", false, AMY.id, "dan", "t-dan",
         "That player is not in this lobby"},
        {"the new leader asks", true, BOB.id, "cat", "t-cat", std::nullopt},
        {"the host, who left, asks", true, AMY.id, "cat", "t-cat", not_asker},
        {"the host, who left, is asked about", true, BOB.id, "amy", "t-amy",
         "That player is not in this lobby"},
    };
    // The order matters: amy's leaving is not undone, so the cases with her in the lobby have to
    // run first.
    for (const bool after_amy_left : {false, true}) {
        if (after_amy_left) {
            ASSERT_TRUE(book.leave(1, AMY.id).ok());
        }
        for (const auto& c : cases) {
            if (c.after_amy_left == after_amy_left) {
                EXPECT_EQ(book.check_ticket(1, c.asker, c.member, c.ticket).refusal, c.refusal)
                    << c.what;
            }
        }
    }
    // Asker, member and ticket are right for lobby 1, so what is refused is the id of a lobby that
    // was not created.
    EXPECT_EQ(book.check_ticket(2, BOB.id, "cat", "t-cat").refusal, "Unknown server");
}

TEST(LobbyBook, MembersWithoutAPushConnectionLeaveAfterTheGracePeriod) {
    LobbyLimits limits;
    limits.grace = std::chrono::seconds(30);
    LobbyBook book(limits);
    // Joining starts the grace period: amy's and bob's run from 1000, cat's from 1010.
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 1000).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 1000).ok());
    ASSERT_TRUE(book.join(1, CAT, false, 1010).ok());

    // Bob is online throughout; amy and cat never connect.
    EXPECT_TRUE(book.sweep_absent({"bob"}, 1029).empty()) << "inside everybody's grace";
    // 1030 - 1000 = 30 reaches the grace exactly, and that is enough to go. Cat is at 20 and
    // stays.
    const auto amy_gone = book.sweep_absent({"bob"}, 1030);
    EXPECT_EQ(pushes(amy_gone), (Pushes{{"lobby_update", {2, 3}}}));
    EXPECT_EQ(names(*book.find(1)), (std::vector<std::string>{"bob", "cat"}));
    EXPECT_EQ(book.find(1)->leader_id, BOB.id) << "the leader's absence passes leadership";

    // Presence is counted from the last sweep that saw the player online.
    EXPECT_TRUE(book.sweep_absent({"bob", "cat"}, 1035).empty());
    EXPECT_TRUE(book.sweep_absent({}, 1064).empty());
    const auto both_gone = book.sweep_absent({}, 1065);
    // The two go one after the other in join order: cat is told of bob's going, then her own
    // removal empties the lobby. Unlike someone who leaves on request, she gets a "lobby_closed",
    // since she did not ask for this.
    EXPECT_EQ(pushes(both_gone), (Pushes{{"lobby_update", {3}}, {"lobby_closed", {3}}}));
    EXPECT_EQ(book.find(1), nullptr);
    EXPECT_EQ(book.take_closed(), std::vector<std::int64_t>{1});
}

TEST(LobbyBook, ALoneLeaderWithoutAPushConnectionTakesTheLobbyWithHimAfterTheGrace) {
    LobbyLimits limits;
    limits.grace = std::chrono::seconds(30);
    LobbyBook book(limits);
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 1000).ok());  // never connects
    ASSERT_TRUE(book.create(new_lobby(2), BOB, 1000).ok());  // stays online
    EXPECT_TRUE(book.sweep_absent({"bob"}, 1029).empty());
    // Amy gets the closing notice alone, with no "lobby_update" before it, because no member
    // remains to receive one. Lobby 2 is untouched, as the sweep saw bob online.
    EXPECT_EQ(pushes(book.sweep_absent({"bob"}, 1030)), (Pushes{{"lobby_closed", {1}}}));
    EXPECT_EQ(book.find(1), nullptr) << "its slot in the server-wide cap is free again";
    EXPECT_NE(book.find(2), nullptr);
    EXPECT_EQ(book.take_closed(), std::vector<std::int64_t>{1});
}

TEST(LobbyBook, ClosingEverythingTellsEveryMember) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.join(1, BOB, false, 0).ok());
    ASSERT_TRUE(book.create(new_lobby(2), CAT, 0).ok());
    const auto notices = book.close_all("server stopping");
    // One notice per lobby rather than per member, with lobby 1 before lobby 2.
    EXPECT_EQ(pushes(notices), (Pushes{{"lobby_closed", {1, 2}}, {"lobby_closed", {3}}}));
    // The reason passed to close_all reaches the members word for word.
    EXPECT_EQ(Json::parse(notices[0].frame)["data"]["reason"], "server stopping");
    EXPECT_EQ(book.size(), 0u);
    EXPECT_EQ(book.lobby_of(AMY.id), std::nullopt);
    EXPECT_EQ(book.take_closed(), (std::vector<std::int64_t>{1, 2}));
}

TEST(LobbyBook, ListsAreNewestFirstAndNeverShowThePasswordHash) {
    LobbyBook book({});
    ASSERT_TRUE(book.create(new_lobby(1), AMY, 0).ok());
    ASSERT_TRUE(book.create(new_lobby(2, 3, "$argon2id$v=19$secret-hash"), BOB, 0).ok());
    ASSERT_TRUE(book.create(new_lobby(3), CAT, 0).ok());
    // Three lobbies are open and two are asked for, so the oldest, lobby 1, falls off the end.
    const auto two = book.newest(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].id, 3);
    EXPECT_EQ(two[1].id, 2);
    // Whole-object comparison again: `private` is the one thing the listing may reveal about the
    // password.
    EXPECT_EQ(server_listing_json(two[1]), (Json{{"id", 2},
                                                 {"name", "room 2"},
                                                 {"current_players", 1},
                                                 {"max_players", 3},
                                                 {"private", true},
                                                 {"map", "grass"},
                                                 {"created_by", "bob"},
                                                 {"leader", "bob"}}));
    // Searching the serialised text finds the hash at any depth and under any key, which a check
    // of named fields would not.
    const std::string record = lobby_record_json(two[1]).dump();
    EXPECT_EQ(record.find("argon2"), std::string::npos);
    EXPECT_EQ(lobby_update_event(two[1]).find("argon2"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro::server
