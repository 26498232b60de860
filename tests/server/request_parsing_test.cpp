#include <gtest/gtest.h>

#include "server/accounts/username_rules.h"
#include "server/transport/http_router.h"
#include "server/transport/payload_fields.h"
#include "server/transport/rpc_dispatcher.h"

namespace kelvaro::server {
namespace {

TEST(UsernameRules, Table) {
    for (const std::string good : {"abc", "Alice_01", "a-b", "zzzzzzzzzzzzzzzzzzzz"}) {
        EXPECT_FALSE(username_problem(good).has_value()) << good;
    }
    for (const std::string bad :
         {"ab", "zzzzzzzzzzzzzzzzzzzzz", "a b", "a.b", "ab\xc3\xa9", "a/b", ""}) {
        EXPECT_TRUE(username_problem(bad).has_value()) << bad;
    }
}

TEST(PayloadFields, TypesAndBounds) {
    const Json payload{{"name", "héllo"}, {"n", 5}, {"f", 1.5}, {"big", 1e30}, {"neg", -3}};
    EXPECT_EQ(require_text(payload, "name", 5), "héllo");  // five characters, six bytes
    EXPECT_THROW(require_text(payload, "name", 4), PayloadError);
    EXPECT_THROW(require_text(payload, "n", 10), PayloadError);
    EXPECT_THROW(require_text(payload, "missing", 10), PayloadError);
    EXPECT_EQ(optional_text(payload, "missing", 10, "dflt"), "dflt");
    EXPECT_EQ(optional_integer(payload, "n", 0, 1, 10), 5);
    EXPECT_EQ(optional_integer(payload, "missing", 7, 1, 10), 7);
    EXPECT_THROW(optional_integer(payload, "f", 0, 0, 10), PayloadError);
    EXPECT_THROW(optional_integer(payload, "big", 0, 0, 10), PayloadError);
    EXPECT_THROW(optional_integer(payload, "neg", 0, 0, 10), PayloadError);
    EXPECT_THROW(optional_integer(payload, "name", 0, 0, 10), PayloadError);
}

TEST(JsonDepth, CountsNesting) {
    EXPECT_TRUE(json_depth_within(Json(1), 0));
    EXPECT_TRUE(json_depth_within(Json::parse("[[1]]"), 2));
    EXPECT_FALSE(json_depth_within(Json::parse("[[1]]"), 1));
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
    dispatcher.add("odd", [](const RpcContext&, const Json&) -> Json { return Json(5); });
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
    EXPECT_EQ(reply, (Json{{"id", "3"}, {"status", "ok"}, {"x", "ok"}}));
    EXPECT_EQ(dispatcher.handle_json(R"({"type":"odd"})", context)["status"], "error");
}

TEST(RpcDispatcher, PrepareSortsRequestsIntoLanes) {
    RpcDispatcher dispatcher;
    dispatcher.add("quick", [](const RpcContext&, const Json&) { return ok_reply(); });
    dispatcher.add(
        "slow", [](const RpcContext&, const Json&) { return ok_reply(); }, RpcLane::Slow);
    EXPECT_EQ(dispatcher.prepare(R"({"type":"quick"})").lane, RpcLane::Quick);
    auto slow = dispatcher.prepare(R"({"id":9,"type":"slow","payload":{"a":1}})");
    EXPECT_EQ(slow.lane, RpcLane::Slow);
    EXPECT_EQ(slow.payload, (Json{{"a", 1}}));
    EXPECT_EQ(dispatcher.finish_json(slow, RpcContext{}), (Json{{"id", 9}, {"status", "ok"}}));
    auto unknown = dispatcher.prepare(R"({"id":"u","type":"nope"})");
    EXPECT_EQ(unknown.handler, nullptr);
    EXPECT_EQ(dispatcher.finish_json(unknown, RpcContext{})["msg"], "unknown type");
}

TEST(HttpTarget, SplitsAndDecodes) {
    std::string path;
    std::map<std::string, std::string> query;
    split_target("/map-events?map=a%20b%26c&x=1+2&flag&=v&y=%zz", path, query);
    EXPECT_EQ(path, "/map-events");
    EXPECT_EQ(query["map"], "a b&c");
    EXPECT_EQ(query["x"], "1 2");
    EXPECT_EQ(query["flag"], "");
    EXPECT_EQ(query["y"], "%zz");
    query.clear();
    split_target("/online", path, query);
    EXPECT_EQ(path, "/online");
    EXPECT_TRUE(query.empty());
    EXPECT_EQ(percent_decode("%", false), "%");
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
    EXPECT_EQ(router.handle(request).status, 405);
}

TEST(HttpRouter, PrefixRoutesTakeTheRestOfThePath) {
    HttpRouter router;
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
