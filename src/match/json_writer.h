#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro {

// Writes JSON text straight into a string, for the one message sent 30 times a second to
// every client ("state"), where building a document first cost more than the whole tick.
// The caller places the commas; the values come out as nlohmann's dump would write them,
// malformed UTF-8 in text replaced by U+FFFD.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& raw(std::string_view text) {
        out_.append(text);
        return *this;
    }
    JsonWriter& key(std::string_view name);  // "name":
    JsonWriter& text(std::string_view value);
    JsonWriter& number(std::int64_t value);
    JsonWriter& number(double value);
    JsonWriter& boolean(bool value) { return raw(value ? "true" : "false"); }
    JsonWriter& null() { return raw("null"); }

  private:
    std::string& out_;
};

}  // namespace kelvaro
