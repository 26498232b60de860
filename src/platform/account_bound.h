#pragma once

namespace kelvaro {

// What a module keeps of the account signed in. On sign-out each one forgets all of it, so
// nothing of one player (a message, a cache, a half-typed password) reaches the next.
class AccountBound {
  public:
    virtual void forget_account() = 0;

  protected:
    ~AccountBound() = default;
};

}  // namespace kelvaro
