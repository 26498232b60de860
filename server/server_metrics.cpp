/*
 * Counts latencies without locks and renders metrics as Prometheus text. LatencyHistogram collects
 * per-bucket counts that snapshot() copies, and MetricsText::histogram() turns that copy into
 * cumulative samples. MetricsText appends to one growing string, so the caller must call family()
 * before the samples that belong to it.
 */
#include "server/server_metrics.h"

#include <cmath>
#include <cstdio>

namespace kelvaro::server {

namespace {

// Indexed by the enum's value, so the order must match Refusal exactly; a reason inserted in the
// middle of only one of them shifts the labels after it.
constexpr std::array<std::string_view, REFUSAL_KINDS> REFUSAL_NAMES{
    "connection_limit", "address_limit",     "http_too_large",
    "http_malformed",   "upgrade_refused",   "request_malformed",
    "unknown_type",     "request_too_large", "operations_denied"};

void append_number(std::string& out, double value) {
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    // Whole values print without a point or exponent, such as 42. Below 1e15 a double holds
    // integers exactly and the cast cannot overflow; others get nine significant digits, so
    // 0.00025 stays "0.00025".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        out += std::to_string(static_cast<long long>(value));
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    out += buffer;
}

// Backslash, double quote and line feed are the three characters a label value escapes.
void append_label_value(std::string& out, std::string_view value) {
    for (const char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
}

void append_labels(std::string& out, const MetricsText::Labels& labels) {
    if (labels.empty()) {
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [name, value] : labels) {
        if (!first) {
            out += ',';
        }
        first = false;
        out.append(name);
        out += "=\"";
        append_label_value(out, value);
        out += '"';
    }
    out += '}';
}

}  // namespace

std::string_view refusal_name(Refusal reason) {
    return REFUSAL_NAMES[static_cast<std::size_t>(reason)];
}

void LatencyHistogram::observe(std::chrono::nanoseconds elapsed) noexcept {
    // A negative duration counts as zero; cast unsigned as it is, it would become a huge one.
    const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
    const double seconds = static_cast<double>(ns) / 1e9;
    std::size_t bucket = 0;
    // Stops at the first bound not below the value: 3 ms passes 0.0025 and lands at index 5, the
    // 0.005 bucket. A value equal to a bound stays in its bucket, as `le` means less or equal.
    // Anything over 5 seconds ends in the extra last slot.
    while (bucket < LATENCY_BUCKETS.size() && seconds > LATENCY_BUCKETS[bucket]) {
        ++bucket;
    }
    buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
    sum_ns_.fetch_add(ns, std::memory_order_relaxed);
}

HistogramSnapshot LatencyHistogram::snapshot() const noexcept {
    HistogramSnapshot values;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        values.buckets[i] = buckets_[i].load(std::memory_order_relaxed);
        // Summed from the copied buckets, so count and buckets agree even while other threads
        // observe. The time sum is read separately and may differ by a few observations.
        values.count += values.buckets[i];
    }
    values.sum_seconds = static_cast<double>(sum_ns_.load(std::memory_order_relaxed)) / 1e9;
    return values;
}

void MetricsText::family(std::string_view name, std::string_view type, std::string_view help) {
    text_ += "# HELP ";
    text_.append(name);
    text_ += ' ';
    // HELP text escapes backslash and line feed.
    for (const char c : help) {
        text_ += c == '\n'   ? std::string("\\n")
                 : c == '\\' ? std::string("\\\\")
                             : std::string(1, c);
    }
    text_ += "\n# TYPE ";
    text_.append(name);
    text_ += ' ';
    text_.append(type);
    text_ += '\n';
}

void MetricsText::sample(std::string_view name, const Labels& labels, double value) {
    text_.append(name);
    append_labels(text_, labels);
    text_ += ' ';
    append_number(text_, value);
    text_ += '\n';
}

void MetricsText::histogram(std::string_view name, const Labels& labels,
                            const HistogramSnapshot& values) {
    const std::string base(name);
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < values.buckets.size(); ++i) {
        // Stored counts of 2, 0, 3 come out as 2, 2, 5, so the +Inf sample equals `_count`.
        cumulative += values.buckets[i];
        std::string bound;
        append_number(bound, i < LATENCY_BUCKETS.size() ? LATENCY_BUCKETS[i] : INFINITY);
        // Labels hold views, so `bound` must stay alive until sample() has copied the text.
        Labels with_bound = labels;
        with_bound.emplace_back("le", bound);
        sample(base + "_bucket", with_bound, static_cast<double>(cumulative));
    }
    sample(base + "_sum", labels, values.sum_seconds);
    sample(base + "_count", labels, static_cast<double>(cumulative));
}

}  // namespace kelvaro::server
