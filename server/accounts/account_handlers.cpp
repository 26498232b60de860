/*
 * Answers the account requests: signup, login, public player lookups and stored settings. Signup
 * and login check their fields and take a place in the login throttle on the calling thread, then
 * queue a closure that does the hashing and sends the reply from a hash worker. The other requests
 * are answered directly from the player store. Bad fields are thrown as PayloadError, while
 * throttle refusals, a full queue and failed logins are sent as replies. A throttle place belongs
 * to an attempt object shared with the queued closure, so it is given back even when the closure
 * never runs.
 */
#include "server/accounts/account_handlers.h"

#include <memory>

#include "platform/text.h"
#include "server/accounts/caller_address.h"
#include "server/accounts/player_records.h"
#include "server/accounts/session_check.h"
#include "server/accounts/username_rules.h"
#include "server/server_log.h"
#include "server/transport/payload_fields.h"

namespace kelvaro::server {

namespace {

// Looser than the signup rule: a name of 30 characters passes here, is then refused by
// username_problem() at signup, and is simply searched for in a login or lookup.
constexpr std::size_t LOOKUP_NAME_MAX = 64;
// One text for an unknown name and for a wrong password, so the reply does not tell which it was.
constexpr const char* BAD_LOGIN = "Invalid username or password";

// What a queued password check keeps of its request: the checked fields, nothing else.
struct Credentials {
    std::string username;
    std::string password;
    std::string hwid;
    // "session": false (ours) checks the password and opens no session (the staff tools' login
    // check): nothing to hand out, nothing of the player's own sessions pushed out.
    bool open_session = true;
};

// One attempt's place in the throttle. Ending it records the outcome; dropping it unended
// (the connection closed, the queue was full) gives the place back.
class LoginAttempt {
  public:
    // Construct it only after begin_login() has admitted the login, and pass on the `trusted`
    // value that call returned, because end_login() is given it again.
    LoginAttempt(ServerServices& services, std::string username, std::string address, bool trusted)
        : services_(services),
          username_(std::move(username)),
          address_(std::move(address)),
          trusted_(trusted) {}
    // Does nothing after an explicit end(). It also covers a password check that throws before
    // reaching an outcome.
    ~LoginAttempt() { end(LoginThrottle::Outcome::Unchecked); }
    // A copy would carry its own `ended_` and end the same place twice. Queued closures therefore
    // share one attempt through a shared_ptr.
    LoginAttempt(const LoginAttempt&) = delete;
    LoginAttempt& operator=(const LoginAttempt&) = delete;

    // The first call wins: after end(Right), the destructor's Unchecked is ignored, so one
    // admission is ended exactly once.
    void end(LoginThrottle::Outcome outcome) {
        if (!ended_) {
            ended_ = true;
            services_.login_throttle.end_login(username_, address_, trusted_, outcome,
                                               services_.clock.epoch_seconds());
        }
    }

  private:
    ServerServices& services_;
    std::string username_;
    std::string address_;
    bool trusted_;
    bool ended_ = false;
};

// The signup counterpart of LoginAttempt, made once begin_signup() has admitted the address. It
// reports whether a hash was computed, not whether an account came of it.
class SignupAttempt {
  public:
    SignupAttempt(ServerServices& services, std::string address)
        : services_(services), address_(std::move(address)) {}
    ~SignupAttempt() { end(false); }
    SignupAttempt(const SignupAttempt&) = delete;
    SignupAttempt& operator=(const SignupAttempt&) = delete;

    void end(bool hashed) {
        if (!ended_) {
            ended_ = true;
            services_.login_throttle.end_signup(address_, hashed, services_.clock.epoch_seconds());
        }
    }

  private:
    ServerServices& services_;
    std::string address_;
    bool ended_ = false;
};

// Queues `check` for a hash worker under the caller's address; it answers with what `check`
// returns. A full queue is answered at once, and so is a check pushed out of it later; a closed
// connection not at all. An address whose logins failed lately waits behind the others.
template <typename Check>
void queue_password_check(ServerServices& services, const RpcContext& context,
                          const std::string& address, const RpcResponder& respond, Check check) {
    auto busy = [respond] { respond(error_reply(SERVER_BUSY_MSG)); };
    const auto standing =
        services.login_throttle.address_has_failures(address, services.clock.epoch_seconds())
            ? HashQueue::Standing::Doubtful
            : HashQueue::Standing::Good;
    const auto admission = services.hash_queue.submit(
        address, context.connection_id,
        [check, respond]() mutable {
            Json reply;
            // The handler returned long ago, so nobody further up could turn an exception into a
            // reply. The details go to the log and the caller sees only "internal error".
            try {
                reply = check();
            } catch (const std::exception& error) {
                server_log_error(std::string("password check failed: ") + error.what());
                reply = error_reply("internal error");
            }
            respond(std::move(reply));
        },
        busy, standing);
    // Busy means the queue kept neither closure, so the refusal has to be sent here. A queued job
    // answers later through one of the two, and Gone leaves nobody to answer.
    if (admission == HashQueue::Admission::Busy) {
        busy();
    }
}

// Runs the cheap checks first and the hash last. Everything that can refuse the fields comes
// before begin_signup(), so a bad or taken name uses up no signup place.
void player_create(ServerServices& services, const RpcContext& context, const Json& payload,
                   const RpcResponder& respond) {
    auto fields = std::make_shared<Credentials>();
    fields->username = require_text(payload, "username", LOOKUP_NAME_MAX);
    if (const auto problem = username_problem(fields->username)) {
        throw PayloadError(*problem);
    }
    fields->password = require_text(payload, "password", PASSWORD_MAX);
    // Counted in characters, not bytes: "éééé" takes 8 bytes in UTF-8 but counts as 4.
    if (utf8_length(fields->password) < PASSWORD_MIN) {
        throw PayloadError("Password must be at least " + std::to_string(PASSWORD_MIN) +
                           " characters");
    }
    fields->hwid = optional_text(payload, "hwid", HWID_MAX);
    // Only an early refusal that saves a hash. The create() in the queued closure decides, since
    // another signup may take the name while this one waits.
    if (services.players.find(fields->username)) {
        throw PayloadError("Username already exists");
    }
    const std::string address = caller_address_key(context.peer_address);
    // A refusal reserves nothing, so returning without an attempt is right. Once admitted, the
    // place must be handed to a SignupAttempt.
    if (const auto refusal =
            services.login_throttle.begin_signup(address, services.clock.epoch_seconds())) {
        respond(error_reply(*refusal));
        return;
    }
    auto attempt = std::make_shared<SignupAttempt>(services, address);
    queue_password_check(services, context, address, respond, [&services, fields, attempt] {
        const std::string hash = services.hasher.hash(fields->password);
        // Ended before create(), so the signup counts as hashed even when the name turns out to be
        // taken. If hash() throws, the destructor reports false instead.
        attempt->end(true);
        if (!services.players.create(fields->username, hash, fields->hwid,
                                     services.clock.epoch_seconds())) {
            return error_reply("Username already exists");  // created meanwhile by another request
        }
        return ok_reply({{"msg", "Account created"}});
    });
}

// Runs on a hash worker. It settles the throttle outcome as soon as the password is judged, then
// deals with bans, and opens a session last.
Json check_login(ServerServices& services, const Credentials& fields, LoginAttempt& attempt) {
    auto player = services.players.find(fields.username);
    if (!player) {
        // An unknown name still goes through a password check, so that the time taken does not
        // give away that the account is missing.
        services.hasher.verify_dummy(fields.password);
        attempt.end(LoginThrottle::Outcome::Wrong);
        return error_reply(BAD_LOGIN);
    }
    if (!services.hasher.verify(player->password_hash, fields.password)) {
        attempt.end(LoginThrottle::Outcome::Wrong);
        return error_reply(BAD_LOGIN);
    }
    // A banned player with the right password counts as Right. The ban is looked at only
    // afterwards, so nobody learns of it without knowing the password.
    attempt.end(LoginThrottle::Outcome::Right);
    const double now = services.clock.epoch_seconds();
    if (player->banned) {
        // A ban ends at its expiry second: with an expiry of 1000 it is lifted at 1000 and still
        // holds at 999.5. A ban without an expiry is permanent and takes the other branch.
        if (player->ban_expires && *player->ban_expires <= now) {
            services.players.unban(player->username);
            // The row in hand is cleared as well as the store, because the replies below are built
            // from it.
            player->banned = false;
            player->ban_reason.clear();
            player->ban_admin.clear();
            player->ban_expires.reset();
        } else {
            Json reply = Json::object();
            reply["status"] = "banned";
            reply["msg"] = "Account banned";
            reply["ban_reason"] = player->ban_reason;
            reply["ban_admin"] = player->ban_admin;
            reply["ban_expires"] = ban_expiry_json(*player);
            return reply;
        }
    }
    // Comes after the ban handling, so a check-only login still reports a ban and still lifts an
    // expired one. It returns before any session or login record is written, and its reply carries
    // no token.
    if (!fields.open_session) {
        return ok_reply({{"msg", "Credentials valid"}, {"player", public_player_json(*player)}});
    }
    services.sessions.expire(now);
    const std::string token = services.sessions.open(player->id, now);
    services.players.record_login(player->id, fields.hwid, now);
    return ok_reply({{"msg", "Login success"}, {"player", player_record_json(*player, token)}});
}

void player_verify(ServerServices& services, const RpcContext& context, const Json& payload,
                   const RpcResponder& respond) {
    auto fields = std::make_shared<Credentials>();
    fields->username = require_text(payload, "username", LOOKUP_NAME_MAX);
    fields->password = require_text(payload, "password", PASSWORD_MAX);
    fields->hwid = optional_text(payload, "hwid", HWID_MAX);
    const auto session = payload.find("session");
    // A missing "session" means true. Other types are refused rather than converted, so 0 is an
    // error and not a way to say false.
    if (session != payload.end() && !session->is_boolean()) {
        throw PayloadError("session must be true or false");
    }
    fields->open_session = session == payload.end() || session->get<bool>();
    const std::string address = caller_address_key(context.peer_address);
    // Refused without hashing; an unknown name is counted like a known one, so the answer
    // says nothing about which names exist. (Answered, not thrown: a flood of these is the
    // common case under attack, and throwing is the costly way out.)
    const auto admission = services.login_throttle.begin_login(fields->username, address,
                                                               services.clock.epoch_seconds());
    if (admission.refusal) {
        respond(error_reply(*admission.refusal));
        return;
    }
    // The attempt now owns the place. If the queue does not take the job, the last reference goes
    // when this function returns, and the place is given back as Unchecked.
    auto attempt =
        std::make_shared<LoginAttempt>(services, fields->username, address, admission.trusted);
    queue_password_check(services, context, address, respond, [&services, fields, attempt] {
        return check_login(services, *fields, *attempt);
    });
}

// Needs no session, which is why it replies with the public record only.
Json get_player(ServerServices& services, const Json& payload) {
    const std::string username = require_text(payload, "username", LOOKUP_NAME_MAX);
    const auto player = services.players.find(username);
    if (!player) {
        return error_reply("Player not found");
    }
    return ok_reply({{"player", public_player_json(*player)}});
}

Json get_players_public(ServerServices& services, const Json& payload) {
    const auto limit = optional_limit(payload, "limit", MAX_LIST_LIMIT);
    Json players = Json::array();
    for (const auto& player : services.players.list_by_score(static_cast<int>(limit))) {
        players.push_back(public_player_json(player));
    }
    return ok_reply({{"players", std::move(players)}});
}

Json load_settings(ServerServices& services, const Json& payload) {
    // Throws before the store is touched. The id comes from the checked session, so callers reach
    // only their own settings.
    const auto player_id = require_session(services, payload);
    return ok_reply({{"settings", services.players.load_settings(player_id)}});
}

Json save_settings(ServerServices& services, const Json& payload) {
    const auto player_id = require_session(services, payload);
    const auto settings = payload.find("settings");
    if (settings == payload.end() || !settings->is_object()) {
        throw PayloadError("settings must be an object");
    }
    // Checked before dump(), which recurses once per nesting level.
    if (!json_depth_within(*settings, SETTINGS_MAX_DEPTH)) {
        throw PayloadError("settings are nested too deeply");
    }
    std::string text = settings->dump();
    // Measures the serialised text that is stored, in bytes, so spacing in the request does not
    // count but a non-ASCII letter counts for each of its bytes.
    if (text.size() > SETTINGS_MAX_BYTES) {
        throw PayloadError("settings too large (at most " + std::to_string(SETTINGS_MAX_BYTES) +
                           " bytes)");
    }
    services.players.save_settings(player_id, text);
    return ok_reply({{"msg", "Settings saved"}});
}

}  // namespace

// Adapts the plain functions above to the dispatcher's handler types. The closures keep a
// reference to `services`, which must outlive the dispatcher and any queued password check.
void add_account_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    auto bind = [&services](Json (*fn)(ServerServices&, const Json&)) {
        return [&services, fn](const RpcContext&, const Json& payload) {
            return fn(services, payload);
        };
    };
    // Unlike `bind`, this passes on the connection context and the responder, so the function can
    // return first and reply later from another thread.
    auto bind_deferred = [&services](void (*fn)(ServerServices&, const RpcContext&, const Json&,
                                                const RpcResponder&)) {
        return [&services, fn](const RpcContext& context, const Json& payload,
                               const RpcResponder& respond) {
            fn(services, context, payload, respond);
        };
    };
    // Both are checked and throttled on the ordinary workers; only the hashing waits in the
    // hash queue.
    dispatcher.add_deferred("player_create", bind_deferred(player_create));
    dispatcher.add_deferred("player_verify", bind_deferred(player_verify));
    dispatcher.limit_frame_bytes("player_create", LOGIN_FRAME_MAX_BYTES);
    dispatcher.limit_frame_bytes("player_verify", LOGIN_FRAME_MAX_BYTES);
    dispatcher.add("get_player", bind(get_player));
    dispatcher.add("get_players_public", bind(get_players_public));
    dispatcher.add("load_settings", bind(load_settings));
    dispatcher.add("save_settings", bind(save_settings));
}

}  // namespace kelvaro::server
