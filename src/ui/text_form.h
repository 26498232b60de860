#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace kelvaro {

// The text form of a value, for the toolkit functions that accept any value: text as it is,
// whole numbers in decimal, other numbers in their shortest exact form ("2.5", "3.0").
class TextForm {
  public:
    TextForm(std::string_view text) : text_(text) {}
    TextForm(const char* text) : text_(text == nullptr ? "" : text) {}
    TextForm(const std::string& text) : text_(text) {}
    TextForm(bool value) : text_(value ? "true" : "false") {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextForm(T value)
        : text_(std::to_string(value)) {}
    template <std::floating_point T>
    TextForm(T value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text_.assign(buffer, result.ptr);
        if (text_.find_first_of(".eEn") == std::string::npos) {
            text_ += ".0";
        }
    }

    const std::string& str() const { return text_; }
    operator std::string_view() const { return text_; }

  private:
    std::string text_;
};

}  // namespace kelvaro
