#pragma once

#include <string>

#include "platform/clock.h"

namespace kelvaro {

// A random UUID version 4 in its canonical 36-character lower-case form.
std::string make_uuid_v4(RandomEngine& random);

// The same from a per-thread engine seeded by the system, for request ids made on any thread.
std::string make_uuid_v4();

}  // namespace kelvaro
