#pragma once

#include <stdexcept>

namespace kelvaro {

// A transport failure: name not resolved, refused, handshake failed, connect or send timed out.
class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kelvaro
