#pragma once
// Google sign-in through the system browser. `google_sign_in_begin` opens a loopback listener,
// sends the browser to the site's sign-in start with the listener's port, a PKCE challenge and
// a sign-in state, and a thread of the listener's own waits for the browser to come back with
// a one-time code. The main window is then sent to the site's completion address with the code
// and the verifier, which only this process knew, so the site signs the window itself in.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/application.hpp"

namespace quellora::app {

inline constexpr std::chrono::milliseconds kListenerLifetime = std::chrono::seconds(300);

// Part of the host (lib/host.hpp): the sign-in generation and the listener threads. A begin takes
// the next generation; a listener takes new connections only while the generation is still its
// own, so each begin retires every older listener.
class SignIn {
 public:
  // The lifetime is the product's 300 seconds; tests shorten it.
  explicit SignIn(std::chrono::milliseconds lifetime = kListenerLifetime) : lifetime_(lifetime) {}
  // Stops and joins every listener thread.
  ~SignIn();
  SignIn(const SignIn&) = delete;
  SignIn& operator=(const SignIn&) = delete;

  std::chrono::milliseconds lifetime() const { return lifetime_; }
  std::uint64_t next_generation() { return generation_.fetch_add(1) + 1; }
  bool is_current(std::uint64_t generation) const { return generation_.load() == generation; }

  // Runs `listener` on a thread of its own; threads that have ended are joined first.
  void start(std::function<void(std::stop_token)> listener);
  // Asks every listener to stop (each notices within 200 ms) and joins it. Called when the
  // event loop has ended, so that no listener outlives the application.
  void stop_all();
  // Listener threads still running.
  std::size_t running();

 private:
  struct Listener {
    std::shared_ptr<std::atomic<bool>> ended;
    std::jthread thread;
  };

  const std::chrono::milliseconds lifetime_;
  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  std::list<Listener> listeners_;
};

// `startUrl`: the site's sign-in start address. Resolves with the listener's port; rejects with
// "not the Google sign-in address", or with the system's text when the listener cannot be
// opened or the browser cannot be started. The listener runs on a thread of `sign_in`.
base::Result<base::Json> google_sign_in_begin(platform::Application& app, SignIn& sign_in,
                                              const base::Json& args);

}  // namespace quellora::app
