#pragma once
// The built-in asset server and the command channel, decided here once for every backend. A
// backend only translates: its engine's request becomes a ChannelRequest, the ChannelAnswer
// goes back as the engine's response. Nothing here assumes how a request arrived (a
// custom-scheme POST, a posted web message, an intercepted resource request).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/builder.hpp"

namespace quellora::platform {

// Reads the request's body in pieces: fills at most `size` bytes of `buffer` and says how
// many it filled, 0 at the end. The channel calls it only once a call is admitted, and reads
// and drops whatever lies past the body limit, so the engine sees its body consumed.
using BodyReader = std::function<std::size_t(char* buffer, std::size_t size)>;

// One request to the built-in origin or to the channel, as the engine reported it.
struct ChannelRequest {
  std::string method;  // the HTTP method ("POST" for a posted message)
  // The whole address, as the engine reports it. A call carried another way (a posted message)
  // is addressed as the page's script would post it: channel_address(command).
  std::string address;
  std::optional<std::string> origin;  // the calling document's origin, from the engine only
  std::string window_label;           // the window the calling view belongs to, or empty
};

struct ChannelAnswer {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // beside Content-Type
};

// The channel's address of `command`, as the page's script posts it: kIpcOrigin, "/", the name
// percent-encoded as a URI component.
std::string channel_address(std::string_view command);

// The built-in origin's answer to `request`: the asset at its path (empty: index.html; never
// the icons/ folder), HTML with the content security policy, or 404. Only addresses on
// kBuiltinOrigin are served.
ChannelAnswer answer_asset(const AppConfig& config, const AssetResolver& assets,
                           const ChannelRequest& request);

// One page call of a host command, named by the address's path: the gate admits or refuses it
// from the request alone (an address off kIpcOrigin is refused), the body is read only then,
// and the command runs on the calling (UI) thread. 200 with the JSON result or 400 with the
// error text; the caller's Origin may read it, no cache may keep it.
ChannelAnswer answer_command(Application& app, const CommandTable& commands,
                             const ChannelRequest& request, const BodyReader& read_body);

// What a backend sends when building an answer failed: every request is answered once.
ChannelAnswer internal_error_answer();

}  // namespace quellora::platform
