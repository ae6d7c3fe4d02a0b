#pragma once
// Finishing a custom-scheme request with the channel's answer: status, body, headers.

#include <webkit2/webkit2.h>

#include "platform/channel.hpp"

namespace quellora::platform::gtk {

void finish(WebKitURISchemeRequest* request, ChannelAnswer answer);

}  // namespace quellora::platform::gtk
