#pragma once

#include <string>

namespace kelvaro::test {

struct TestCertificate {
    std::string certificate_pem;
    std::string key_pem;
};

enum class TestKeyType { P256, Rsa2048 };

// A P-256 (or RSA) key and a one-day self-signed certificate with `ip` as its only subject
// name; it is its own authority, so a client trusting it as a CA accepts a server presenting it.
// An RSA certificate is what suites without forward secrecy (RSA key exchange) need.
TestCertificate make_test_certificate(const std::string& ip = "127.0.0.1",
                                      TestKeyType type = TestKeyType::P256);

}  // namespace kelvaro::test
