/*
 * Checks how raw requests are turned into handler calls and failures into replies, with no network
 * involved. The lower layer reads names, payload fields, nesting depth and URL targets. On top of
 * it the dispatcher takes a JSON frame, finds the handler for its type, chooses a lane and puts
 * the request's id on the reply, while the HTTP router does the matching job for methods and
 * paths. Handlers may throw or answer later from another thread, and the tests hold both layers to
 * giving a proper reply in those cases too.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "server/accounts/username_rules.h"
#include "server/transport/http_router.h"
#include "server/transport/payload_fields.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {
namespace {

// A returned value is the problem and an empty optional means the name is fine. The shortest and
// longest names of the two lists differ by one character, which pins both ends of the allowed
// length.
TEST(UsernameRules, Table) {
    for (const std::string good : {"abc", "Alice_01", "a-b", "zzzzzzzzzzzzzzzzzzzz"}) {
        EXPECT_FALSE(username_problem(good).has_value()) << good;
    }
    // "ab\xc3\xa9" is three characters in four bytes, long enough by either count, so it is
    // refused for the letter outside ASCII and not for its length.
    for (const std::string bad :
         {"ab", "zzzzzzzzzzzzzzzzzzzzz", "a b", "a.b", "ab\xc3\xa9", "a/b", ""}) {
        EXPECT_TRUE(username_problem(bad).has_value()) << bad;
    }
}

TEST(PayloadFields, TypesAndBounds) {
    const Json payload{{"name", "héllo"}, {"n", 5}, {"f", 1.5}, {"big", 1e30}, {"neg", -3}};
    EXPECT_EQ(require_text(payload, "name", 5), "héllo");  // five characters, six bytes
    EXPECT_THROW(require_text(payload, "name", 4), PayloadError);
    // A number is not converted to text; the field has to be a JSON string.
    EXPECT_THROW(require_text(payload, "n", 10), PayloadError);
    EXPECT_THROW(require_text(payload, "missing", 10), PayloadError);
    EXPECT_EQ(optional_text(payload, "missing", 10, "dflt"), "dflt");
    EXPECT_EQ(optional_integer(payload, "n", 0, 1, 10), 5);
    // The default is for a missing field only. A field that is present but wrong throws, as the
    // lines below show, so bad input is not silently replaced.
    EXPECT_EQ(optional_integer(payload, "missing", 7, 1, 10), 7);
    // A fraction is refused, not cut to 1, and 1e30 must be refused before any conversion, since
    // casting a double that does not fit an integer type is undefined in C++.
    EXPECT_THROW(optional_integer(payload, "f", 0, 0, 10), PayloadError);
    EXPECT_THROW(optional_integer(payload, "big", 0, 0, 10), PayloadError);
    EXPECT_THROW(optional_integer(payload, "neg", 0, 0, 10), PayloadError);
    EXPECT_THROW(optional_integer(payload, "name", 0, 0, 10), PayloadError);
}

TEST(JsonDepth, CountsNesting) {
    EXPECT_TRUE(json_depth_within(Json(1), 0));
    EXPECT_TRUE(json_depth_within(Json::parse("[[1]]"), 2));
    EXPECT_FALSE(json_depth_within(Json::parse("[[1]]"), 1));
    // Each object or array is a level even when empty: a, b and the empty object inside make
    // three, one more than allowed. A bare number has depth 0.
    EXPECT_FALSE(json_depth_within(Json::parse(R"({"a":{"b":{}}})"), 2));
}

TEST(RpcDispatcher, HandlerFailuresBecomeErrorReplies) {
    RpcDispatcher dispatcher;
    dispatcher.add("boom", [](const RpcContext&, const Json&) -> Json {
        throw std::runtime_error("database on fire");
    });
    dispatcher.add("bad", [](const RpcContext&, const Json& p) -> Json {
        return ok_reply({{"x", require_text(p, "x", 3)}});
    });
    // A handler may return any JSON value, but a reply has to be an object to carry status and id,
    // so this 5 must end as an error.
    dispatcher.add("odd", [](const RpcContext&, const Json&) -> Json { return Json(5); });
    // A type registered twice is a programming mistake and throws at registration; the first
    // handler is not replaced.
    EXPECT_THROW(dispatcher.add("boom", nullptr), std::logic_error);

    const RpcContext context;
    auto reply = dispatcher.handle_json(R"({"id":"1","type":"boom"})", context);
    EXPECT_EQ(reply["status"], "error");
    EXPECT_EQ(reply["msg"], "internal error");  // no internals leak to the client
    EXPECT_EQ(reply["id"], "1");
    reply = dispatcher.handle_json(R"({"id":"2","type":"bad","payload":{"x":"toolong"}})", context);
    EXPECT_EQ(reply["status"], "error");
    EXPECT_NE(reply["msg"].get<std::string>().find("x is too long"), std::string::npos);
    reply = dispatcher.handle_json(R"({"id":"3","type":"bad","payload":{"x":"ok"}})", context);
    // The handler returns only status and x; the dispatcher adds the id, and does so on the error
    // replies above as well.
    EXPECT_EQ(reply, (Json{{"id", "3"}, {"status", "ok"}, {"x", "ok"}}));
    EXPECT_EQ(dispatcher.handle_json(R"({"type":"odd"})", context)["status"], "error");
}

TEST(RpcDispatcher, PrepareSortsRequestsIntoLanes) {
    RpcDispatcher dispatcher;
    dispatcher.add("quick", [](const RpcContext&, const Json&) { return ok_reply(); });
    dispatcher.add(
        "slow", [](const RpcContext&, const Json&) { return ok_reply(); }, RpcLane::Slow);
    // Registered without a lane, a handler counts as quick; only "slow" names its lane.
    EXPECT_EQ(dispatcher.prepare(R"({"type":"quick"})").lane, RpcLane::Quick);
    auto slow = dispatcher.prepare(R"({"id":9,"type":"slow","payload":{"a":1}})");
    EXPECT_EQ(slow.lane, RpcLane::Slow);
    EXPECT_EQ(slow.payload, (Json{{"a", 1}}));
    // The id comes back with the type it had, here a number and not the text "9".
    EXPECT_EQ(dispatcher.finish_json(slow, RpcContext{}), (Json{{"id", 9}, {"status", "ok"}}));
    auto unknown = dispatcher.prepare(R"({"id":"u","type":"nope"})");
    // An unknown type does not make prepare fail. The request simply has no handler, and the error
    // is produced when it is finished.
    EXPECT_EQ(unknown.handler, nullptr);
    EXPECT_EQ(dispatcher.finish_json(unknown, RpcContext{})["msg"], "unknown type");
}

TEST(RpcDispatcher, DeferredHandlersAnswerLaterFromAnotherThread) {
    RpcDispatcher dispatcher;
    // Destroying a jthread joins it, so emptying this vector, or leaving the test, waits for the
    // answering threads.
    std::vector<std::jthread> finishing;
    dispatcher.add_deferred("later", [&finishing](const RpcContext& context, const Json& payload,
                                                  const RpcResponder& respond) {
        const auto n = require_text(payload, "n", 3);  // bad fields are refused at once
        // The thread may outlive this call, so it captures copies of the responder and the peer
        // address and no reference to the context or the payload.
        finishing.emplace_back([respond, n, peer = context.peer_address] {
            respond(ok_reply({{"n", n}, {"peer", peer}}));
            respond(error_reply("a second answer is ignored"));
        });
    });
    // Returns without ever using its responder. A caller that waits must still get an answer,
    // which the last check of this test covers.
    dispatcher.add_deferred("dropped", [](const RpcContext&, const Json&, const RpcResponder&) {});

    std::promise<std::string> sent;
    auto reply = sent.get_future();
    auto request = dispatcher.prepare(R"({"id":"7","type":"later","payload":{"n":"abc"}})");
    // A deferred type leaves this field null just as an unknown type does, so null alone does not
    // mean that the type is unknown.
    EXPECT_EQ(request.handler, nullptr);
    RpcContext context;
    context.peer_address = "127.0.0.9";
    int calls = 0;
    // Runs on the answering thread. If the second answer came through, the count would reach 2 and
    // set_value would throw, as a promise can be set only once.
    dispatcher.dispatch(request, context, [&sent, &calls](std::string frame) {
        ++calls;
        sent.set_value(std::move(frame));
    });
    EXPECT_EQ(Json::parse(reply.get()),
              (Json{{"id", "7"}, {"status", "ok"}, {"n", "abc"}, {"peer", "127.0.0.9"}}));
    // Joins the thread first, so its second answer has been tried and `calls` can be read without
    // a data race.
    finishing.clear();
    EXPECT_EQ(calls, 1);

    // The waiting form, a refusal before anything was handed on, and a request left unanswered.
    EXPECT_EQ(dispatcher.handle_json(R"({"id":8,"type":"later","payload":{"n":"x"}})", context),
              (Json{{"id", 8}, {"status", "ok"}, {"n", "x"}, {"peer", "127.0.0.9"}}));
    EXPECT_EQ(dispatcher.handle_json(R"({"id":9,"type":"later","payload":{"n":5}})", context),
              (Json{{"id", 9}, {"status", "error"}, {"msg", "n must be text"}}));
    EXPECT_EQ(dispatcher.handle_json(R"({"type":"dropped"})", context)["status"], "error");
}

TEST(RpcDispatcher, FrameLimitsPerTypeAreCheckedBeforeTheDocumentIsBuilt) {
    RpcDispatcher dispatcher;
    auto echo = [](const RpcContext&, const Json& payload) { return ok_reply({{"p", payload}}); };
    dispatcher.add("small", echo);
    dispatcher.add("any", echo);
    dispatcher.limit_frame_bytes("small", 64);
    EXPECT_THROW(dispatcher.limit_frame_bytes("nope", 64), std::logic_error);
    // A hundred characters put any frame that contains them over the 64 bytes.
    const std::string pad(100, 'x');
    const Json too_large{{"status", "error"},
                         {"msg", "request too large (small takes at most 64 bytes)"}};
    auto with_id = [&too_large](Json id) {
        Json framed = Json::object();
        framed["id"] = std::move(id);
        for (const auto& [key, value] : too_large.items()) {
            framed[key] = value;
        }
        return framed;
    };
    struct Case {
        std::string frame;
        Json reply;
    };
    // If the unfinished frames were parsed, the reply would complain about malformed JSON; the
    // size message proves that the check came first. An id is returned where the frame has one,
    // and the third frame has none. The array at the end is also over 64 bytes, but it has no type
    // whose limit could apply, so it fails for its shape.
    const Case cases[] = {
        // Unfinished JSON after the envelope's keys: refused for its size, so never parsed.
        {R"({"id":"a","type":"small","payload":{"x":")" + pad, with_id("a")},
        {R"({"type":"small","id":12,"payload":{"x":")" + pad, with_id(12)},
        {R"({"payload":{"x":")" + pad + R"("},"type":"small"})", too_large},
        // A repeated "type" that the look-ahead does not take is caught after parsing.
        {R"({"id":"d","type":"any","type":"small","payload":{"x":")" + pad + R"("}})",
         with_id("d")},
        // Within the bound, and other types, as usual.
        {R"({"id":"e","type":"small","payload":{"x":"y"}})",
         Json{{"id", "e"}, {"status", "ok"}, {"p", {{"x", "y"}}}}},
        {R"({"id":"f","type":"any","payload":{"x":")" + pad + R"("}})",
         Json{{"id", "f"}, {"status", "ok"}, {"p", {{"x", pad}}}}},
        {R"(["small",")" + pad + R"("])",
         Json{{"status", "error"}, {"msg", "malformed request: not an object"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dispatcher.handle_json(c.frame, RpcContext{}), c.reply) << c.frame;
    }
}

TEST(HttpTarget, SplitsAndDecodes) {
    std::string path;
    std::map<std::string, std::string> query;
    // The target is split at "&" before the values are decoded, so the %26 inside the first value
    // stays part of it. A plus means a space in a query, a key without "=" gets an empty value,
    // and %zz is no valid escape and stays as written.
    split_target("/map-events?map=a%20b%26c&x=1+2&flag&=v&y=%zz", path, query);
    EXPECT_EQ(path, "/map-events");
    EXPECT_EQ(query["map"], "a b&c");
    EXPECT_EQ(query["x"], "1 2");
    EXPECT_EQ(query["flag"], "");
    EXPECT_EQ(query["y"], "%zz");
    // Emptied so that the check below sees only what the second call puts in.
    query.clear();
    split_target("/online", path, query);
    EXPECT_EQ(path, "/online");
    EXPECT_TRUE(query.empty());
    EXPECT_EQ(percent_decode("%", false), "%");
    // An escape cut off at the end of the text is kept as it is, and nothing is read past the end.
    EXPECT_EQ(percent_decode("a%4", false), "a%4");
}

TEST(HttpRouter, StatusForUnknownRoutesAndFailures) {
    HttpRouter router;
    router.add("GET", "/ok", [](const HttpRequestData&) { return HttpReply{200, ok_reply()}; });
    router.add("GET", "/throws",
               [](const HttpRequestData&) -> HttpReply { throw std::runtime_error("x"); });
    HttpRequestData request;
    request.method = "GET";
    request.path = "/ok";
    EXPECT_EQ(router.handle(request).status, 200);
    request.path = "/throws";
    EXPECT_EQ(router.handle(request).status, 500);
    request.path = "/nothing";
    EXPECT_EQ(router.handle(request).status, 404);
    request.method = "DELETE";
    request.path = "/ok";
    // 405 and not 404: the path is known, only not for this method.
    EXPECT_EQ(router.handle(request).status, 405);
}

TEST(HttpRouter, PrefixRoutesTakeTheRestOfThePath) {
    HttpRouter router;
    // Builds a handler that reports its own number, so a reply shows which route was taken. The
    // number is captured by value because the parameter is gone when the handler runs.
    auto answer = [](int n) {
        return [n](const HttpRequestData& request) {
            return HttpReply{200, ok_reply({{"route", n}, {"path", request.path}})};
        };
    };
    router.add("GET", "/api/coins/earn", answer(1));
    router.add_prefix("GET", "/api/", answer(2));
    router.add_prefix("GET", "/api/coins/", answer(3));
    HttpRequestData request;
    request.method = "GET";
    struct Case {
        const char* path;
        int status;
        int route;
    };
    // An exact route beats a prefix, and the longer prefix beats the shorter one although it was
    // added later. A prefix needs something after it: "/api/coins/" leaves nothing for route 3 and
    // falls to route 2, and "/api/" leaves nothing for any. Route 0 stands for no route and skips
    // the body check.
    for (const auto& c : {Case{"/api/coins/earn", 200, 1}, Case{"/api/coins/amy", 200, 3},
                          Case{"/api/other", 200, 2}, Case{"/api/coins/", 200, 2},
                          Case{"/api/", 404, 0}, Case{"/apix", 404, 0}}) {
        request.path = c.path;
        const auto reply = router.handle(request);
        EXPECT_EQ(reply.status, c.status) << c.path;
        if (c.route) {
            EXPECT_EQ(reply.body["route"], c.route) << c.path;
        }
    }
    request.method = "POST";
    request.path = "/api/coins/amy";
    EXPECT_EQ(router.handle(request).status, 405);
}

}  // namespace
}  // namespace kelvaro::server
