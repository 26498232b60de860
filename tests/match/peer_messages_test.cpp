/*
 * Checks how the host of a match applies the messages that peers send. Each message goes through
 * handle_peer_message with the match state, the sending connection's PeerBinding and the rules,
 * and comes back as Applied, Ignored, Drop or Verify. The binding ties a connection to one player
 * name from its first accepted join or input. When joins are verified, a join only marks the
 * binding as pending, and register_join has to complete it before inputs count.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "match/peer_messages.h"

namespace kelvaro {
namespace {

Json line(const char* text) {
    return Json::parse(text);
}

// A match whose host already has a player entry, so player counts in these tests include it.
struct Host {
    MatchState state = new_match_state(0.0);
    std::set<std::string> held;  // names other connections play
    PeerMessageRules rules;

    Host() {
        rules.host_name = "hoster";
        // The lambda keeps a pointer to this Host, so a copied or moved Host would still look
        // names up in the old one. Tests build it in place and change held afterwards.
        rules.held_elsewhere = [this](const std::string& name) { return held.contains(name); };
        MatchPlayer host;
        state.players.put("hoster", host);
    }
    // Only the action is returned; a test that needs the join's name and token calls
    // handle_peer_message itself.
    PeerMessageAction read(PeerBinding& binding, const char* text) {
        return handle_peer_message(state, binding, line(text), rules).action;
    }
};

TEST(PeerMessages, AJoinAddsThePlayerAtTheMiddleAndBindsTheConnection) {
    Host host;
    PeerBinding binding;
    EXPECT_EQ(
        host.read(binding, R"({"type":"join","username":"amy","color":"red","rank":"admin"})"),
        PeerMessageAction::Applied);
    EXPECT_EQ(binding.name, "amy");
    const MatchPlayer* amy = host.state.players.find("amy");
    ASSERT_NE(amy, nullptr);
    EXPECT_EQ(amy->x, 450);
    // The middle of the playing field, not of the window: halfway between the top bar at 60 and
    // the bottom bar at 616, which is 338.
    EXPECT_EQ(amy->y, (60 + 700 - 84) / 2);
    EXPECT_EQ(amy->health, 100);
    EXPECT_EQ(amy->color, "red");
    EXPECT_EQ(amy->rank, "admin");
    EXPECT_EQ(amy->weapon, "Pistol");
    EXPECT_EQ(amy->mouse_y, 700 - 120);
    ASSERT_EQ(host.state.notifications.size(), 1u);
    EXPECT_EQ(host.state.notifications[0].text, "amy joined the game");
    EXPECT_EQ(host.state.notifications[0].color, (Rgb{100, 255, 100}));
}

TEST(PeerMessages, AJoinWithoutANameIsNumberedAfterTheKnownPlayers) {
    Host host;
    host.state.players.put("bob", MatchPlayer{});
    PeerBinding binding;
    host.read(binding, R"({"type":"join"})");
    // The host and bob make two known players, so the newcomer gets number 3.
    EXPECT_EQ(binding.name, "player3");
    EXPECT_NE(host.state.players.find("player3"), nullptr);
}

TEST(PeerMessages, AConnectionSpeaksOnlyForThePlayerItIsBoundTo) {
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        PeerMessageAction second_action;
    };
    // The name is fixed by whichever message binds first, a join or an input. A later message
    // under another name is ignored and leaves no entry behind, while a join under the same name
    // is still applied.
    const Case cases[] = {
        {"a second join under another name", R"({"type":"join","username":"amy"})",
         R"({"type":"join","username":"eve"})", PeerMessageAction::Ignored},
        {"an input for another name", R"({"type":"join","username":"amy"})",
         R"({"type":"input","username":"eve","left":true})", PeerMessageAction::Ignored},
        {"the first input binds", R"({"type":"input","username":"amy"})",
         R"({"type":"input","username":"eve"})", PeerMessageAction::Ignored},
        {"a join after binding by input, same name", R"({"type":"input","username":"amy"})",
         R"({"type":"join","username":"amy"})", PeerMessageAction::Applied},
    };
    for (const auto& c : cases) {
        Host host;
        PeerBinding binding;
        EXPECT_EQ(host.read(binding, c.first), PeerMessageAction::Applied) << c.name;
        EXPECT_EQ(host.read(binding, c.second), c.second_action) << c.name;
        EXPECT_EQ(binding.name, "amy") << c.name;
        EXPECT_EQ(host.state.players.find("eve"), nullptr) << c.name;
    }
}

TEST(PeerMessages, NamesTheHostOrAnotherConnectionHoldsAreNotTaken) {
    for (const char* text :
         {R"({"type":"join","username":"hoster"})", R"({"type":"input","username":"hoster"})",
          R"({"type":"join","username":"carl"})", R"({"type":"input","username":"carl"})"}) {
        Host host;
        // carl has no entry in the match state; the name is refused purely because held_elsewhere
        // reports it.
        host.held.insert("carl");
        PeerBinding binding;
        EXPECT_EQ(host.read(binding, text), PeerMessageAction::Ignored) << text;
        // A refused name leaves the connection unbound and announces nobody.
        EXPECT_FALSE(binding.name) << text;
        EXPECT_TRUE(host.state.notifications.empty()) << text;
    }
}

TEST(PeerMessages, ARepeatedJoinResetsThePlayer) {
    Host host;
    PeerBinding binding;
    host.read(binding, R"({"type":"join","username":"amy"})");
    MatchPlayer* amy = host.state.players.find("amy");
    amy->health = 10;
    amy->x = 3;
    host.read(binding, R"({"type":"join","username":"amy","color":"green"})");
    // Looked up again because the join may have replaced the entry that the earlier pointer refers
    // to.
    amy = host.state.players.find("amy");
    EXPECT_EQ(amy->health, 100);
    EXPECT_EQ(amy->x, 450);
    EXPECT_EQ(amy->color, "green");
    EXPECT_EQ(host.state.players.size(), 2u);
}

TEST(PeerMessages, InputsSetTheKeysAndTheLaterOfTwoCounts) {
    Host host;
    PeerBinding binding;
    host.read(binding, R"({"type":"join","username":"amy"})");
    host.read(binding,
              R"({"type":"input","username":"amy","left":true,"shoot":true,"mx":5,"my":6})");
    // An input carries the state of all the keys, not a change to them. left and shoot are missing
    // here and therefore count as released, although the message before had them pressed.
    host.read(binding,
              R"({"type":"input","username":"amy","right":true,"mx":7,"my":8,"weapon":"SMG"})");
    const MatchPlayer* amy = host.state.players.find("amy");
    EXPECT_FALSE(amy->left);
    EXPECT_TRUE(amy->right);
    EXPECT_FALSE(amy->shoot);
    EXPECT_EQ(amy->mouse_x, 7);
    EXPECT_EQ(amy->mouse_y, 8);
    EXPECT_EQ(amy->weapon, "SMG");
}

// An input alone is enough to enter the match when joins are not checked, but it brings no colour
// or rank and no joined notice.
TEST(PeerMessages, AnInputForANewNameMakesAnEntryWithoutColourOrRank) {
    Host host;
    PeerBinding binding;
    host.read(binding, R"({"type":"input","username":"amy","down":true})");
    const MatchPlayer* amy = host.state.players.find("amy");
    ASSERT_NE(amy, nullptr);
    EXPECT_FALSE(amy->color);
    EXPECT_FALSE(amy->rank);
    EXPECT_TRUE(amy->down);
    EXPECT_EQ(amy->health, 100);
    EXPECT_TRUE(host.state.notifications.empty());
}

TEST(PeerMessages, UnknownTypesAreIgnoredAndUnusableValuesDrop) {
    Host host;
    PeerBinding binding;
    EXPECT_EQ(host.read(binding, R"({"type":"dance","username":"amy"})"),
              PeerMessageAction::Ignored);
    EXPECT_EQ(host.read(binding, R"({"username":"amy"})"), PeerMessageAction::Ignored);
    EXPECT_EQ(host.read(binding, R"({"type":"input","username":"amy","mx":"far"})"),
              PeerMessageAction::Drop);
    // The bad mouse value is found before anything is stored, so the dropped message leaves no
    // half-filled player.
    EXPECT_EQ(host.state.players.find("amy"), nullptr);
}

TEST(PeerMessages, CheckedJoinsWaitForTheBackendAndInputsWaitForTheJoin) {
    Host host;
    host.rules.verify_joins = true;
    PeerBinding binding;
    EXPECT_EQ(host.read(binding, R"({"type":"input","username":"amy","left":true})"),
              PeerMessageAction::Ignored);
    // Verify changes nothing in the match: it hands the name and token to the caller, which runs
    // the check and reports success through register_join.
    const auto result = handle_peer_message(
        host.state, binding, line(R"({"type":"join","username":"amy","token":"t0k"})"), host.rules);
    ASSERT_EQ(result.action, PeerMessageAction::Verify);
    EXPECT_EQ(result.join.username, "amy");
    EXPECT_EQ(result.join.token, "t0k");
    EXPECT_TRUE(binding.join_pending);
    EXPECT_FALSE(binding.name);
    EXPECT_EQ(host.state.players.find("amy"), nullptr);
    // Nothing else counts while the check runs.
    EXPECT_EQ(host.read(binding, R"({"type":"join","username":"eve","token":"x"})"),
              PeerMessageAction::Ignored);
    EXPECT_EQ(host.read(binding, R"({"type":"input","username":"amy"})"),
              PeerMessageAction::Ignored);

    // The name to register is passed separately from the join request, which supplies the rest.
    // This call binds the connection and clears the pending mark.
    register_join(host.state, binding, "amy", result.join, host.rules);
    EXPECT_EQ(binding.name, "amy");
    EXPECT_FALSE(binding.join_pending);
    EXPECT_EQ(host.read(binding, R"({"type":"input","username":"amy","left":true})"),
              PeerMessageAction::Applied);
    EXPECT_TRUE(host.state.players.find("amy")->left);
}

// With checking on, a missing name is not replaced by a numbered one as it is for unchecked joins,
// since the backend needs both a name and a token.
TEST(PeerMessages, ACheckedJoinWithNothingToCheckDrops) {
    for (const char* text :
         {R"({"type":"join","token":"t"})", R"({"type":"join","username":"amy"})",
          R"({"type":"join","username":"amy","token":""})"}) {
        Host host;
        host.rules.verify_joins = true;
        PeerBinding binding;
        EXPECT_EQ(host.read(binding, text), PeerMessageAction::Drop) << text;
    }
}

TEST(PeerMessages, TheHostsOwnKeysGoToItsEntry) {
    Host host;
    // The values are given by position: the first, third and fifth are left, up and shoot,
    // followed by the mouse position and the weapon.
    apply_host_input(host.state, "hoster",
                     HostLocalInput{true, false, true, false, true, 9, 8, "Laser"});
    const MatchPlayer* own = host.state.players.find("hoster");
    EXPECT_TRUE(own->left);
    EXPECT_TRUE(own->up);
    EXPECT_TRUE(own->shoot);
    EXPECT_EQ(own->mouse_x, 9);
    EXPECT_EQ(own->weapon, "Laser");
    apply_host_input(host.state, "", HostLocalInput{});  // no host entry: nothing happens
}

}  // namespace
}  // namespace kelvaro
