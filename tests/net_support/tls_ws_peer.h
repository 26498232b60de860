#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelvaro::test {

// A wss peer on 127.0.0.1 with a fresh self-signed certificate naming `certificate_ip`.
// It echoes the first frame of each connection back and then waits for the close.
class TlsWsPeer {
public:
    explicit TlsWsPeer(const std::string& certificate_ip = "127.0.0.1");
    ~TlsWsPeer();

    std::string url() const;  // wss://127.0.0.1:PORT/ws
    const std::string& certificate_pem() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvaro::test
