#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::server {

// Why the server turned something away before any handler ran. Each reason is one label
// value of kelvaro_refusals_total.
enum class Refusal : std::size_t {
    ConnectionLimit,   // --max-connections reached
    AddressLimit,      // --max-per-address reached
    HttpTooLarge,      // headers or body over their limits
    HttpMalformed,     // not an HTTP request
    UpgradeRefused,    // a WebSocket upgrade with a bad origin, version or path
    RequestMalformed,  // a WebSocket message that is no request envelope
    UnknownType,       // a request of a type nobody handles
    RequestTooLarge,   // over its type's frame limit
    OperationsDenied,  // /metrics or /healthz from outside without the token
};
inline constexpr std::size_t REFUSAL_KINDS = 9;

// The label value of a reason ("connection_limit", ...).
std::string_view refusal_name(Refusal reason);

// Refusals by reason: one relaxed atomic add each, from any thread.
class RefusalCounters {
  public:
    void count(Refusal reason) noexcept {
        counts_[static_cast<std::size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t value(Refusal reason) const noexcept {
        return counts_[static_cast<std::size_t>(reason)].load(std::memory_order_relaxed);
    }

  private:
    std::array<std::atomic<std::uint64_t>, REFUSAL_KINDS> counts_{};
};

// The upper bounds (seconds) of the latency histograms' buckets; +Inf is implied.
inline constexpr std::array<double, 14> LATENCY_BUCKETS{
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 5.0};

// What a LatencyHistogram holds at one moment: the count per bucket (not cumulative, the
// last one past every bound), their sum, and the total time.
struct HistogramSnapshot {
    std::array<std::uint64_t, LATENCY_BUCKETS.size() + 1> buckets{};
    std::uint64_t count = 0;
    double sum_seconds = 0;
};

// A fixed-bucket histogram of durations. observe() is a short scan and two relaxed atomic
// adds: no lock, from any thread. A snapshot taken while others observe may be a few
// observations behind in one field, never torn within one.
class LatencyHistogram {
  public:
    void observe(std::chrono::nanoseconds elapsed) noexcept;
    HistogramSnapshot snapshot() const noexcept;

  private:
    std::array<std::atomic<std::uint64_t>, LATENCY_BUCKETS.size() + 1> buckets_{};
    std::atomic<std::uint64_t> sum_ns_{0};
};

// The Prometheus text exposition format (version 0.0.4), one family at a time: a family's
// HELP and TYPE lines, then its samples. Label values are escaped; names are the caller's
// constants.
class MetricsText {
  public:
    using Labels = std::vector<std::pair<std::string_view, std::string_view>>;

    void family(std::string_view name, std::string_view type, std::string_view help);
    void sample(std::string_view name, const Labels& labels, double value);
    void sample(std::string_view name, double value) { sample(name, {}, value); }
    // `name`_bucket (cumulative, with le), `name`_sum and `name`_count.
    void histogram(std::string_view name, const Labels& labels, const HistogramSnapshot& values);

    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

inline constexpr const char* METRICS_CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace kelvaro::server
