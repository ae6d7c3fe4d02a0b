#pragma once
// A held key is one press. The systems announce a held hotkey again and again (a repeated
// key-down, an Activated signal before its Deactivated), and a release may come for a key whose
// press went elsewhere; each hotkey service passes what it hears through one `HeldKey`, so the
// action runs once per press and once per release, whatever the service.

#include "platform/services.hpp"

namespace quellora::platform {

class HeldKey {
 public:
  // True when `state` is news: a press of a key that is up, a release of a key that is down.
  // The key then counts as in that state.
  bool changes(KeyState state) {
    const bool pressed = state == KeyState::pressed;
    if (pressed == down_) return false;
    down_ = pressed;
    return true;
  }
  bool down() const { return down_; }

 private:
  bool down_ = false;
};

}  // namespace quellora::platform
