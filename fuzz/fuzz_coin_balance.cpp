// Coin API bodies: the balance a refresh, an earn and a spend take from the reply, with the
// backend's answer standing in for the network and the work run on the calling thread.
#include "backend/coin_ledger.h"
#include "fuzz_support.h"

using namespace kelvaro;

namespace {

Json body;
int status = 200;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return -1;
    }
    // The first byte picks the status, so refusals and their re-sync run as well.
    status = data[0] % 4 == 0 ? 403 : 200;
    const auto parsed = fuzz::parse_input(data + 1, size - 1);
    body = parsed ? *parsed : Json(nullptr);

    CoinLedger ledger;
    CoinSync sync;
    sync.backend_usable = [] { return true; };
    sync.auth = [] { return std::optional(std::pair<std::string, std::string>("fuzz", "tok")); };
    sync.run_background = [](std::function<void()> task) { task(); };
    auto answer = [] {
        BackendHttpResult result;
        result.status = status;
        if (!body.is_null()) {
            result.json = body;
        }
        return result;
    };
    sync.post = [answer](const std::string&, const Json&) { return answer(); };
    sync.get = [answer](const std::string&, const QueryParams&) { return answer(); };
    std::uint64_t now = 0;
    sync.now_ms = [&now] { return now += 2000; };
    ledger.configure(std::move(sync));

    (void)ledger._apply_balance_from_response(body);
    ledger.set_coins(100);
    ledger.sync_coins_balance([](bool, const Json&) {});
    ledger.earn_coins(5, "kills", true);
    ledger.flush_kill_coin_batch(true);
    ledger.earn_coins(3, "wave:2");
    ledger.set_coins(100);
    (void)ledger.spend_coins(10, "weapon:Rifle", [](const std::string&) {});
    (void)ledger.coins();
    return 0;
}
