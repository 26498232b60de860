/*
 * Checks the text JsonWriter produces, by reading it back through the Json library or by comparing
 * it with an expected string or the library's own dump. Each test passes a callback to one helper,
 * which gives it a writer bound to a fresh string and returns what was written.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "match/json_writer.h"
#include "platform/json_store.h"

namespace kelvaro {
namespace {

std::string written(const std::function<void(JsonWriter&)>& write) {
    std::string out;
    JsonWriter w(out);
    write(w);
    return out;
}

TEST(JsonWriter, TextComesOutAsTheJsonLibraryWritesIt) {
    // The explicit length 16 keeps the embedded nul, at which a plain literal would end.
    const std::string texts[] = {
        "plain",
        "",
        "quote \" and backslash \\",
        "line\nfeed\ttab\rreturn\bback\fform",
        std::string("nul \0 and \x1f unit", 16),
        "caf\xC3\xA9 \xE2\x9D\xA4 \xF0\x9F\x98\x80",  // two-, three- and four-byte characters
        "/ slash",
        "\x7f delete",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(written([&](JsonWriter& w) { w.text(text); }), Json(text).dump()) << text;
    }
}

TEST(JsonWriter, MalformedUtf8IsReplacedAndTheLineStaysJson) {
    // The literal is split because a hex escape swallows the hex digits after it: \xff directly
    // before b would be read as one number.
    const std::string bad =
        "a\xff"
        "b\xC3"
        "c\xED\xA0\x80"
        "d";
    const std::string out = written([&](JsonWriter& w) { w.text(bad); });
    const Json back = Json::parse(out);
    // The stray ff and the cut-off C3 give one replacement character each, while the encoded
    // surrogate ED A0 80 gives three, one per byte.
    EXPECT_EQ(back.get<std::string>(),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "d");
}

TEST(JsonWriter, NumbersReadBackExactly) {
    for (const std::int64_t n :
         {std::int64_t{0}, std::int64_t{-7}, std::int64_t{1'800'000'000'123},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(Json::parse(written([&](JsonWriter& w) { w.number(n); })).get<std::int64_t>(), n);
    }
    for (const double d : {0.0, 1.5, -2.25, 1'800'000'000.0, 1'800'000'000.123456, 1e-7, 3e20}) {
        const std::string out = written([&](JsonWriter& w) { w.number(d); });
        const Json back = Json::parse(out);
        // Whole values such as 0.0 need a fraction or exponent in the text, or they would parse as
        // integers.
        EXPECT_TRUE(back.is_number_float()) << out;
        EXPECT_EQ(back.get<double>(), d) << out;
    }
    EXPECT_EQ(written([](JsonWriter& w) { w.number(std::numeric_limits<double>::infinity()); }),
              "null");
}

TEST(JsonWriter, AnObjectPiecedTogether) {
    const std::string out = written([](JsonWriter& w) {
        w.raw("{").key("a").number(std::int64_t{1}).raw(",").key("b").boolean(true);
        w.raw(",").key("c").null().raw(",").key("d").text("x").raw("}");
    });
    EXPECT_EQ(out, R"({"a":1,"b":true,"c":null,"d":"x"})");
}

}  // namespace
}  // namespace kelvaro
