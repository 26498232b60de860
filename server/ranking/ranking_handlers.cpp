/*
 * Serves the leaderboard over RPC and the polls over HTTP, both read from the ranking store in the
 * shared services. A vote passes its checks in a fixed order: path, JSON body, session, option,
 * and then the store's own verdict, so the store is asked to count only for a player whose session
 * checked out. The handlers registered at the end capture the services by reference, so those must
 * outlive the dispatcher and the router.
 */
#include "server/ranking/ranking_handlers.h"

#include <optional>

#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

constexpr const char* VOTE_SUFFIX = "/vote";
constexpr const char* POLLS_PREFIX = "/polls/";

// The limit is read with a default and the bounds 1 to LEADERBOARD_MAX_LIMIT before it is narrowed
// to int. Nothing is caught here, so an exception from reading the payload goes on to the caller,
// unlike in vote().
Json leaderboard_reply(ServerServices& services, const Json& payload) {
    const auto limit =
        optional_integer(payload, "limit", LEADERBOARD_DEFAULT_LIMIT, 1, LEADERBOARD_MAX_LIMIT);
    Json entries = Json::array();
    for (const LeaderboardEntry& entry : services.ranking.leaderboard(static_cast<int>(limit))) {
        entries.push_back(
            {{"username", entry.username}, {"score", entry.score}, {"level", entry.level}});
    }
    return ok_reply({{"leaderboard", entries}});
}

HttpReply refusal(int status, const std::string& msg) {
    return {status, error_reply(msg)};
}

// The poll id of "/polls/{id}/vote"; none for any other path.
std::optional<std::string> voted_poll_id(const std::string& path) {
    const std::string prefix = POLLS_PREFIX;
    const std::string suffix = VOTE_SUFFIX;
    // The size test leaves room for at least one id character and stops prefix and suffix from
    // sharing a slash: "/polls/vote" matches both but has 11 characters, not more than 7 + 5.
    // "/polls/7/vote" has 13, which leaves the id "7".
    if (path.size() <= prefix.size() + suffix.size() || !path.starts_with(prefix) ||
        !path.ends_with(suffix)) {
        return std::nullopt;
    }
    std::string id = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    // A slash inside means a deeper path: "/polls/a/b/vote" would otherwise give the id "a/b".
    if (id.empty() || id.size() > POLL_ID_MAX || id.find('/') != std::string::npos) {
        return std::nullopt;
    }
    return id;
}

// `option_id` as text (a number is taken as its digits); empty when missing or of another type.
std::string option_id_of(const Json& body) {
    const auto it = body.find("option_id");
    if (it == body.end()) {
        return "";
    }
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        // An overlong string counts as missing, so the caller answers that option_id is required.
        return text.size() <= POLL_ID_MAX ? text : "";
    }
    // The digits are compared as text later, so 3 and "3" choose the same option. A fraction such
    // as 3.5 falls through to empty.
    if (it->is_number_integer() || it->is_number_unsigned()) {
        return it->dump();
    }
    return "";
}

// Gives the player id behind the body's username and token, or none when either is empty or the
// session store does not accept the pair. Reading the fields may throw PayloadError, which the
// caller must catch.
std::optional<std::int64_t> session_of(ServerServices& services, const Json& body) {
    const std::string username = optional_text(body, "username", 64);
    const std::string token = optional_text(body, "token", 128);
    if (username.empty() || token.empty()) {
        return std::nullopt;
    }
    return services.sessions.check(username, token, services.clock.epoch_seconds());
}

// The empty text is for `counted`, which the caller never passes. Without a default case, a
// compiler that checks enum switches can point out a new outcome that has no text.
const char* vote_refusal(VoteOutcome outcome) {
    switch (outcome) {
        case VoteOutcome::unknown_poll:
            return "Poll not found";
        case VoteOutcome::closed:
            return "This poll is closed.";
        case VoteOutcome::unknown_option:
            return "Unknown option for this poll.";
        case VoteOutcome::already_voted:
            return "You already voted on this poll.";
        case VoteOutcome::counted:
            break;
    }
    return "";
}

HttpReply vote(ServerServices& services, const HttpRequestData& request) {
    const auto poll_id = voted_poll_id(request.path);
    if (!poll_id) {
        return refusal(404, "not found");
    }
    // With exceptions turned off, malformed JSON yields a discarded value, which is no object, so
    // it meets the same 400 as an array or a bare number.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        return refusal(400, "body must be a JSON object");
    }
    std::optional<std::int64_t> player;
    // A field that cannot be read is a 400; a pair that is absent or does not check out is the 401
    // below.
    try {
        player = session_of(services, body);
    } catch (const PayloadError& error) {
        return refusal(400, error.what());
    }
    if (!player) {
        return refusal(401, "invalid or expired session token");
    }
    const std::string option_id = option_id_of(body);
    if (option_id.empty()) {
        return refusal(400, "option_id is required");
    }
    // Refusals a player can meet come back as 200 with the reason, so the game shows it.
    const double now = services.clock.epoch_seconds();
    const VoteOutcome outcome = services.ranking.polls.vote(*poll_id, *player, option_id, now);
    if (outcome != VoteOutcome::counted) {
        return refusal(200, vote_refusal(outcome));
    }
    // Read again after the vote, so the reply is built from the poll as it stands now. If the
    // lookup finds none, the vote still counts and the reply just leaves out "poll".
    const auto poll = services.ranking.polls.find(*poll_id);
    Json reply = ok_reply({{"msg", "Vote submitted"}});
    if (poll) {
        reply["poll"] = poll_json(*poll);
    }
    return {200, reply};
}

}  // namespace

void add_ranking_handlers(RpcDispatcher& dispatcher, HttpRouter& router, ServerServices& services) {
    dispatcher.add("get_leaderboard", [&services](const RpcContext&, const Json& payload) {
        return leaderboard_reply(services, payload);
    });
    router.add("GET", "/polls", [&services](const HttpRequestData& request) {
        // With the asker's auth pair in the query, each poll says what that player voted for
        // (`voted_option`, ours: the option's id, or null), so a restarted game still knows.
        const auto username = request.query.find("username");
        const auto token = request.query.find("token");
        // Unset means the asker is unknown and entries carry no `voted_option` at all; set but
        // without a poll's id means a known player who has not voted there, shown as null.
        std::optional<std::map<std::string, std::string>> votes;
        if (username != request.query.end() && token != request.query.end()) {
            // A pair that fails the check is not refused: the caller still gets the list, without
            // votes.
            if (const auto player = services.sessions.check(username->second, token->second,
                                                            services.clock.epoch_seconds())) {
                votes = services.ranking.polls.votes_of(*player);
            }
        }
        Json polls = Json::array();
        for (const PollRow& poll : services.ranking.polls.active(services.clock.epoch_seconds())) {
            Json entry = poll_json(poll);
            if (votes) {
                const auto vote = votes->find(poll.id);
                entry["voted_option"] = vote == votes->end() ? Json(nullptr) : Json(vote->second);
            }
            polls.push_back(std::move(entry));
        }
        return HttpReply{200, ok_reply({{"polls", polls}})};
    });
    // The prefix route takes POST paths under "/polls/" whatever follows, so vote() has to answer
    // 404 itself for those that are not a vote.
    router.add_prefix("POST", POLLS_PREFIX, [&services](const HttpRequestData& request) {
        return vote(services, request);
    });
}

}  // namespace kelvaro::server
