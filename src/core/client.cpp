/*
 * Tear-down runs in the destructor's body, while the members still exist.
 */
#include "core/client.h"

#include "core/app_shell.h"

namespace kelvaro {

Client::Client(Clock& clock_, RandomEngine rng_) : clock(clock_), rng(std::move(rng_)) {}

Client::~Client() {
    shutdown_client(*this);
}

}  // namespace kelvaro
