#pragma once

#include "backend/backend_addresses.h"
#include "core/map_event_helpers.h"

namespace kelvaro {

// "GET backend JSON" over the backend channel's HTTP helper, against the configured backend.
// Transport failures and a disabled or unconfigured backend throw, as the interface says.
BackendJsonGet make_backend_json_get(BackendAddresses addresses);

}  // namespace kelvaro
