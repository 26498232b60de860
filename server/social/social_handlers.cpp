/*
 * Registers the whole set of social messages by passing the dispatcher to the query group and the
 * friend-request group.
 */
#include "server/social/social_handlers.h"

#include "server/social/friend_request_handlers.h"
#include "server/social/social_query_handlers.h"

namespace kelvaro::server {

void add_social_handlers(RpcDispatcher& dispatcher, ServerServices& services) {
    add_social_query_handlers(dispatcher, services);
    add_friend_request_handlers(dispatcher, services);
}

}  // namespace kelvaro::server
