#pragma once
// The state a host command works on. The startup registers it before any page exists, so its
// absence means startup went wrong; the call then rejects with a text naming the command.

#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/application.hpp"

namespace quellora::app {

template <class T>
base::Result<std::shared_ptr<T>> managed_state(platform::Application& app,
                                               std::string_view command) {
  if (auto state = app.state().get<T>()) return state;
  return base::fail("state not managed for field `state` on command `" + std::string(command) +
                    "`");
}

}  // namespace quellora::app
