#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/database.h"

namespace kelvaro::server {

// One redeem code word (matched exactly, letter case included).
struct RedeemCode {
    std::string code;
    std::int64_t coins = 0;
    std::int64_t score = 0;
    std::int64_t summer_coins = 0;
    std::string message;
    bool one_time = true;  // once per account
    bool expired = false;
    std::optional<double> expires_at;  // epoch seconds; null = no end date
};

// The codes the operator manages; the coin API reads them when a "code:{code}" earning
// comes in.
class RedeemCodeStore {
  public:
    explicit RedeemCodeStore(Database& db) : db_(db) {}

    // Adds the code or replaces every value of an existing one.
    void put(const RedeemCode& code);
    std::optional<RedeemCode> find(const std::string& code);
    std::vector<RedeemCode> list();
    // Each returns false when there is no such code.
    bool set_expired(const std::string& code, bool expired);
    bool remove(const std::string& code);

  private:
    Database& db_;
};

}  // namespace kelvaro::server
