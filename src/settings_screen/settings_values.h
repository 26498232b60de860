#pragma once

#include <SDL_rect.h>

#include <string>

#include "platform/json_store.h"

namespace kelvaro {

// Reading and editing the sections of `settings_state` the screen shows, with the defaults
// the screen shows for what is missing.

// A missing or non-number volume reads 0.5.
double audio_volume(const Json& settings_state, const char* key);
void set_audio_volume(Json& settings_state, const char* key, double volume);
// The volume a pointer at `pointer_x` over `track` asks for, within [0, 1].
double volume_at(int pointer_x, const SDL_Rect& track);

// A missing display option reads true.
bool display_option(const Json& settings_state, const char* key);
void flip_display_option(Json& settings_state, const char* key);

// `profile` and `privacy` exist (requests enabled, scope "everyone" where missing).
void ensure_profile_sections(Json& settings_state);
std::string about_text(const Json& settings_state);
void set_about_text(Json& settings_state, const std::string& about);
bool friend_requests_enabled(const Json& settings_state);
void flip_friend_requests(Json& settings_state);
bool scope_is_friends_of_friends(const Json& settings_state);
void switch_request_scope(Json& settings_state);

}  // namespace kelvaro
