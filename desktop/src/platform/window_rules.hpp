#pragma once
// What every backend's web window does with the rules the core gives it: where it starts,
// which scripts its pages run first, what counts as a download, and what each engine callback
// answers when the core's rule is missing or fails. A backend's window holds one WindowRules
// and only translates between its engine and these answers.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/window.hpp"

namespace quellora::platform {

// The images a window shows as its icon when the icon theme has none, smallest first (keys of
// the embedded icons).
inline constexpr std::array<std::string_view, 3> kWindowIconPaths = {
    "icons/icon-32.png", "icons/128x128.png", "icons/128x128@2x.png"};

// Where a window entry starts: its address read against the built-in origin, so a relative
// one ("index.html") lies there and an absolute one stays where it points. An address that
// does not parse is the configuration's fault and fails the window.
Result<std::string> start_address(const WindowConfig& config);

// Whether an answer is a download rather than a page: the engine cannot show it, or its
// Content-Disposition asks for it to be saved (type "attachment", in any case).
bool is_download(bool engine_can_show, std::optional<std::string_view> content_disposition);

class WindowRules {
 public:
  explicit WindowRules(WindowSpec spec) : spec_(std::move(spec)) {}

  const WindowSpec& spec() const { return spec_; }
  const std::string& label() const { return spec_.config.label; }

  // The scripts every page runs at document start in its top document, in this order: the
  // command channel's, so that the window's own script already finds window.__SHELL__, then
  // the window's.
  std::vector<std::string_view> document_start_scripts() const;

  void on_event(std::function<bool(WindowEvent)> handler) { event_handler_ = std::move(handler); }

  // The answers to the engine. None throws: a rule that throws counts as failed.
  // A navigation goes ahead only when the rule admits it; with no rule every one does, and a
  // failing rule refuses.
  NavigationDecision navigation(std::string_view url, bool user_gesture) const noexcept;
  // A page asked for a window: the rule hears of it, and the answer is always no window.
  void new_window_requested(std::string_view url) const noexcept;
  void page_crashed() const noexcept;
  // Whether the close is cancelled; the key kept from the page. Without a handler, or when it
  // fails, the window closes and the page sees the key.
  bool close_cancelled() const noexcept;
  bool key_taken(const Accelerator& key) const noexcept;
  // Whether a download is refused: nothing is saved that the handler did not let through, so
  // no handler or a failing one refuses.
  bool download_refused() const noexcept;

 private:
  // The handler's answer to `event`; `otherwise` without a handler or when it fails.
  bool report(WindowEvent event, bool otherwise) const noexcept;

  WindowSpec spec_;
  std::function<bool(WindowEvent)> event_handler_;
};

// A download that belongs to no window of ours (its view is unknown) is refused.
inline bool download_refused(const WindowRules* owner) noexcept {
  return owner == nullptr || owner->download_refused();
}

}  // namespace quellora::platform
