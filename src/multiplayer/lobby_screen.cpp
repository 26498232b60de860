/*
 * Draws one frame of the lobby and records where its buttons are. draw_lobby clears the old click
 * targets, restores or paints the static backdrop, then writes the message and the joined server's
 * record. Member lines and bottom buttons add their targets to lobby_button_rects as they are
 * drawn, so what can be clicked matches what is visible. The geometry functions take only an index
 * or a window size, which lets other code find the same places without drawing.
 */
#include "multiplayer/lobby_screen.h"
#include "platform/mutex.h"

#include <array>
#include <mutex>
#include <string>

#include "core/app_shell.h"
#include "core/client.h"
#include "gfx/compositing.h"
#include "gfx/shapes.h"
#include "multiplayer/lobby_cache.h"
#include "multiplayer/lobby_rules.h"
#include "multiplayer/lobby_state.h"
#include "ui/light_backdrop.h"
#include "ui/light_palette.h"
#include "ui/ui_effects.h"
#include "ui/ui_window.h"

namespace kelvaro {

namespace {

constexpr Color WARNING_TEXT{150, 0, 0};
constexpr Color LEADER_TEXT{0, 120, 200};
constexpr Color READY_DOT{80, 200, 80};
constexpr Color NOT_READY_DOT{200, 80, 80};
constexpr Color READY_TEXT{80, 80, 80};

void draw_static_parts(Client& client, SDL_Surface* s) {
    StaticLayer& layer = client.lobby->lobby_static;
    // While the saved layer fits the surface, it is restored and the backdrop and title are not
    // painted again.
    if (layer.fits(s)) {
        layer.restore(s);
        return;
    }
    const std::array<SoftCircle, 2> circles{{
        {{90, 100}, 150, Color(255, 200, 90, 38)},
        {{s->w - 100, 140}, 180, Color(70, 130, 255, 30)},
    }};
    draw_light_backdrop(s, circles);
    ui_effects::draw_text(*client.fonts, s, "Lobby", 40, 20, 42, LIGHT_TITLE_TEXT, true);
    // The copy is taken before members, messages or buttons are drawn; taken later, it would bring
    // their old pixels back in following frames.
    layer = StaticLayer{s->w, s->h, gfx::copy_surface(s)};
}

void draw_small_button(Client& client, SDL_Surface* s, const SDL_Rect& rect, Color fill,
                       std::string_view label, int size) {
    gfx::draw_rect(s, rect, fill, 0, 6);
    gfx::draw_rect(s, rect, BLACK, 2, 6);
    gfx::SurfacePtr image = client.fonts->render_text(label, size, WHITE, true);
    // Centres the label by halves: in a rect at x 520 and 100 wide, a label 40 wide starts at 520
    // + 50 - 20 = 550.
    gfx::blit(s, image.get(), rect.x + rect.w / 2 - image->w / 2,
              rect.y + rect.h / 2 - image->h / 2);
}

// Who is looking at this frame and who leads the lobby, read once so that every member line and
// the bottom buttons agree.
struct Viewer {
    std::string nickname;
    std::string leader;
    // Without the empty test, a player with no nickname would count as leader of a lobby whose
    // leader is unknown, since both texts are empty.
    bool is_leader() const { return !nickname.empty() && nickname == leader; }
};

void draw_member(Client& client, SDL_Surface* s, const LobbyMember& member, int index,
                 const Viewer& viewer) {
    UiFonts& fonts = *client.fonts;
    const int y = lobby_member_line_y(index);
    // The same guard for a member entry without a name, which would otherwise match an unknown
    // leader.
    const bool leads = !member.username.empty() && member.username == viewer.leader;
    ui_effects::draw_text(fonts, s, member_line(member, leads), 60, y, 20,
                          leads ? LEADER_TEXT : BLACK);
    gfx::draw_circle(s, gfx::Point{360, y + 10}, 8, member.ready ? READY_DOT : NOT_READY_DOT);
    ui_effects::draw_text(fonts, s, member.ready ? "Ready" : "Not Ready", 380, y, 16, READY_TEXT);
    std::vector<LobbyButtonTarget>& targets = client.lobby->lobby_button_rects;
    // The leader gets a Kick button on the other members' lines only. Its target carries the
    // username, so the click does not depend on the member's index, which may have changed by
    // then.
    if (viewer.is_leader() && member.username != viewer.nickname) {
        const SDL_Rect kick = lobby_kick_rect(index);
        draw_small_button(client, s, kick, Color(200, 80, 80), "Kick", 16);
        targets.push_back({kick, LobbyAction::kick, member.username});
    }
    if (!viewer.nickname.empty() && member.username == viewer.nickname) {
        const SDL_Rect toggle = lobby_ready_rect(index);
        // The button names what a click will do, while the label beside the dot names the present
        // state.
        if (member.ready) {
            draw_small_button(client, s, toggle, Color(180, 120, 40), "Unready", 14);
        } else {
            draw_small_button(client, s, toggle, Color(80, 160, 100), "Ready", 14);
        }
        targets.push_back({toggle, LobbyAction::toggle_ready, std::nullopt});
    }
}

bool weapon_out_of_ammo(Client& client) {
    // A match start pushed to this client refills the magazines on the push thread, under
    // the world lock.
    MutexLock lock(client.game.world.mutex);
    return every_owned_weapon_empty(client.game.weapons);
}

void bottom_buttons(Client& client, const LobbyLayout& layout, const Viewer& viewer) {
    UiWindow window = client.ui_window();
    std::vector<LobbyButtonTarget>& targets = client.lobby->lobby_button_rects;
    // The toolkit buttons only draw here: the LOBBY event branch acts on the targets.
    if (viewer.is_leader()) {
        const SDL_Rect& start = layout.start_button;
        // Empty weapons change only the label and colours: the same start_match target is
        // registered below in either case.
        if (weapon_out_of_ammo(client)) {
            draw_button(window, "Out of Ammo!", start.x, start.y, start.w, start.h,
                        Color(120, 70, 70), Color(150, 90, 90));
        } else {
            draw_button(window, "Start Match", start.x, start.y, start.w, start.h,
                        Color(50, 180, 80), Color(80, 220, 110));
        }
        targets.push_back({start, LobbyAction::start_match, std::nullopt});
    }
    const SDL_Rect& leave = layout.leave_button;
    draw_button(window, "Leave Lobby", leave.x, leave.y, leave.w, leave.h, Color(200, 80, 80),
                Color(235, 110, 110));
    targets.push_back({leave, LobbyAction::leave_lobby, std::nullopt});
}

void draw_joined_lobby(Client& client, SDL_Surface* s, const std::string& server_id) {
    UiFonts& fonts = *client.fonts;
    // One record serves the whole frame, so a pushed update that replaces the cache meanwhile
    // cannot mix two member lists.
    const LobbyRecord lobby = fetch_lobby_data(client, server_id);
    // Written only when it changes: a match start pushed meanwhile reads it on its thread.
    if (lobby.map && !lobby.map->empty() && client.game.current_map != *lobby.map) {
        client.game.current_map = *lobby.map;
    }
    const std::string name = lobby.server_name ? *lobby.server_name : "Loading...";
    ui_effects::draw_text(fonts, s, "Server: " + name, 40, 80, 28, BLACK);
    ui_effects::draw_text(fonts, s, "ID: " + server_id, 40, 116, 18, Color(100, 100, 100));
    ui_effects::draw_text(fonts, s, "Players:", 40, 160, 22, BLACK);
    const Viewer viewer{client.backend.nickname.get(), lobby_leader(lobby)};
    for (std::size_t i = 0; i < lobby.members.size(); ++i) {
        draw_member(client, s, lobby.members[i], static_cast<int>(i), viewer);
    }
    bottom_buttons(client, lobby_layout(s->w, s->h), viewer);
}

}  // namespace

int lobby_member_line_y(int index) {
    // Lines are 34 px apart: index 0 is at 196, index 1 at 230, index 2 at 264.
    return 196 + 34 * index;
}

SDL_Rect lobby_kick_rect(int index) {
    // Starts 4 px above the text line. At 28 px high it leaves 6 px to the next line's button:
    // index 0 covers 192 to 220 and index 1 starts at 226.
    return SDL_Rect{520, lobby_member_line_y(index) - 4, 100, 28};
}

SDL_Rect lobby_ready_rect(int index) {
    // Right of the member's "Not Ready" label (at 380, about 72 px wide at size 16), which a
    // toggle at 420 would cover; the Kick button at 520 is never on the player's own line.
    return SDL_Rect{464, lobby_member_line_y(index) - 4, 90, 28};
}

// Both buttons are anchored to the bottom right corner. At 800 by 600 Start is at (540, 460) and
// Leave at (540, 520), with 16 px between them.
LobbyLayout lobby_layout(int width, int height) {
    return LobbyLayout{SDL_Rect{width - 260, height - 140, 220, 44},
                       SDL_Rect{width - 260, height - 80, 220, 44}};
}

void draw_lobby(Client& client) {
    SDL_Surface* s = client.display.screen;
    // Cleared before the early return below, so a frame that draws nothing leaves no buttons of an
    // earlier frame to click.
    client.lobby->lobby_button_rects.clear();
    if (s == nullptr || !client.fonts) {
        present_frame(client);
        return;
    }
    draw_static_parts(client, s);
    // Taken as a copy, because the push listener can replace the message between the test and the
    // drawing.
    const std::string message = client.lobby->lobby_message.get();
    if (!message.empty()) {
        // Beside the title: at (40, 56) it would run through the title's lower half.
        const int title_right = 40 + client.fonts->get_font(42, true).text_width("Lobby");
        ui_effects::draw_text(*client.fonts, s, message, title_right + 24, 38, 18, WARNING_TEXT);
    }
    // Read once for the frame: a kick pushed meanwhile can empty the joined id, and the test and
    // the drawing must use the same value.
    const std::string server_id = client.backend.joined_server_id.get();
    if (server_id.empty()) {
        ui_effects::draw_text(*client.fonts, s, "No lobby selected", 40, 80, 24, WARNING_TEXT);
    } else {
        draw_joined_lobby(client, s, server_id);
    }
    present_frame(client);
}

}  // namespace kelvaro
