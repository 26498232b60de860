#pragma once

#include <string>

namespace kelvaro::test {

struct TestCertificate {
    std::string certificate_pem;
    std::string key_pem;
};

// A P-256 key and a one-day self-signed certificate with `ip` as its only subject name; it is
// its own authority, so a client trusting it as a CA accepts a server presenting it.
TestCertificate make_test_certificate(const std::string& ip = "127.0.0.1");

}  // namespace kelvaro::test
