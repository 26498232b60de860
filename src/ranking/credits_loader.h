#pragma once

#include <vector>

#include "services/credits_helpers.h"

namespace kelvaro {

class Client;

// The credits to show: the cached list, else the defaults; the first call at which the
// backend is available starts the run's one background load ("get_credits_public"), which
// caches the backend's list, or the defaults when it has none or fails.
std::vector<CreditEntry> fetch_credits_data(Client& client);

}  // namespace kelvaro
