#pragma once

#include <functional>
#include <string>

namespace kelvaro {

// How the backend took one earning. `kept_locally`: no backend to ask (offline), the local
// credit stands; `refused` and `unreachable` take the local credit back.
enum class EarnOutcome { paid, held, kept_locally, refused, unreachable };
// Called once, on the task's thread (or the caller's when nothing is sent), with the reply's
// `msg` or error when there is one.
using EarnSettled = std::function<void(EarnOutcome outcome, const std::string& message)>;

}  // namespace kelvaro
