#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/account_bound.h"

namespace kelvaro {

// The modules that hold the signed-in account's data; sign-out asks each to forget it. A slot
// adds its module when it makes it, a wiring function its own; any thread may add.
class AccountBoundList {
  public:
    void add(AccountBound* module) {
        std::lock_guard lock(mutex_);
        modules_.push_back(module);
    }
    void remove(AccountBound* module) {
        std::lock_guard lock(mutex_);
        std::erase(modules_, module);
    }
    std::vector<AccountBound*> snapshot() const {
        std::lock_guard lock(mutex_);
        return modules_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<AccountBound*> modules_;
};

// One subsystem's state, carried by the client without the client knowing its type: the
// subsystem's folder defines `Module`, and only code that sees that definition can reach into
// it. The slot makes the module on first use (once, whichever thread asks first) and, when it
// holds account data, adds it to the sign-out list.
template <typename Module>
class ModuleSlot {
  public:
    explicit ModuleSlot(AccountBoundList& account_bound) : account_bound_(account_bound) {}
    ModuleSlot(const ModuleSlot&) = delete;
    ModuleSlot& operator=(const ModuleSlot&) = delete;

    Module& get() const {
        std::call_once(made_, [this] {
            module_ = std::make_shared<Module>();
            if constexpr (std::is_base_of_v<AccountBound, Module>) {
                account_bound_.add(module_.get());
            }
        });
        return *module_;
    }
    Module* operator->() const { return &get(); }
    Module& operator*() const { return get(); }
    operator Module&() const { return get(); }  // NOLINT: a slot stands for its module

  private:
    AccountBoundList& account_bound_;
    mutable std::once_flag made_;
    // Made where the module's type is known; the shared pointer deletes it from there too.
    mutable std::shared_ptr<Module> module_;
};

}  // namespace kelvaro
