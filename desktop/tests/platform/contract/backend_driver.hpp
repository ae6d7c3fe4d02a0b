#pragma once
// What a contract case must provoke that the platform interfaces do not offer: the user's
// close and keys, the page's navigations, windows, channel calls and downloads, a page crash.
// Each backend's contract test supplies a driver that does these to its real windows.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/builder.hpp"
#include "platform/window.hpp"

namespace quellora::testing {

class BackendDriver {
 public:
  virtual ~BackendDriver() = default;

  virtual base::Result<std::unique_ptr<platform::Runtime>> build(
      platform::AppDefinition definition) = 0;
  // Lets the backend's event loop work (from inside it) until `done` holds; false when it
  // never did within a few seconds.
  virtual bool wait_until(const std::function<bool()>& done) = 0;
  // True once the window's current page has loaded.
  virtual bool page_loaded(platform::Window& window) = 0;

  virtual void user_closes(platform::Window& window) = 0;
  virtual void user_presses(platform::Window& window, platform::Accelerator key) = 0;
  // The keys the window's page has seen (its keydown events), in order, space-separated:
  // "Control+q q" (only the letter q is pressed in the cases).
  virtual std::string keys_the_page_saw(platform::Window& window) = 0;
  virtual void page_crashes(platform::Window& window) = 0;
  // The page itself goes to `url` (a link, a script), opens a window on it, or downloads it.
  virtual void page_navigates(platform::Window& window, std::string_view url) = 0;
  virtual void page_opens_window(platform::Window& window, std::string_view url) = 0;
  virtual void page_downloads(platform::Window& window, std::string_view url) = 0;
  // The page calls window.__SHELL__.core.invoke(command, args); `settled` gets "ok <JSON>" or
  // "error <text>".
  virtual void page_calls(platform::Window& window, std::string command, std::string args_json,
                          std::function<void(std::string)> settled) = 0;
};

// The contract's cases, run over the driver this makes (one per case).
using DriverFactory = std::function<std::unique_ptr<BackendDriver>()>;

}  // namespace quellora::testing
