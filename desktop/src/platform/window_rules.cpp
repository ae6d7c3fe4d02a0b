/*
 * Turns a window's rules and event handler into answers an engine can use directly. The
 * engine-facing methods catch whatever a rule throws, because an exception leaving a noexcept
 * function would end the program. A failing rule refuses navigations and downloads but lets closes
 * and keys go on; the three event questions pass that fallback to report().
 */
#include "platform/window_rules.hpp"

#include <algorithm>
#include <cctype>

#include "platform/origins.hpp"
#include "platform/shell_bridge.hpp"
#include "url/url.hpp"

namespace quellora::platform {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // The casts matter: tolower is undefined for a negative char, which a header byte above 127
    // can be.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

Result<std::string> start_address(const WindowConfig& config) {
  // Parsed once, on the first call; later calls reuse the result, even a failed one.
  static const auto base = url::parse(builtin_address(""));
  if (!base) return fail("the built-in origin is not an address");
  const auto address = url::parse(config.url, &*base);
  if (!address) return fail("the window " + config.label + " has no address: " + config.url);
  return address->href();
}

bool is_download(bool engine_can_show, std::optional<std::string_view> content_disposition) {
  if (!engine_can_show) return true;
  if (!content_disposition) return false;
  // "Attachment ; filename=a.pdf" is cut at the semicolon to "Attachment ", then trimmed, and so
  // matches. Without a semicolon find gives npos and substr keeps the whole value.
  const std::string_view type =
      trimmed(content_disposition->substr(0, content_disposition->find(';')));
  return equals_ignoring_case(type, "attachment");
}

// The view of the window's own script points into spec_, so it must not be used after this object
// is destroyed or moved.
std::vector<std::string_view> WindowRules::document_start_scripts() const {
  std::vector<std::string_view> scripts{shell_bridge_js()};
  if (!spec_.init_script.empty()) scripts.emplace_back(spec_.init_script);
  return scripts;
}

NavigationDecision WindowRules::navigation(std::string_view url, bool user_gesture) const noexcept {
  if (!spec_.on_navigation) return NavigationDecision::allow;
  try {
    return spec_.on_navigation(url, user_gesture);
  } catch (...) {
    return NavigationDecision::refuse;  // nothing is shown that the rule did not admit
  }
}

void WindowRules::new_window_requested(std::string_view url) const noexcept {
  try {
    if (spec_.on_new_window) spec_.on_new_window(url);
  } catch (...) {
    // Still no window: the answer does not depend on the rule.
  }
}

void WindowRules::page_crashed() const noexcept {
  try {
    if (spec_.on_page_crashed) spec_.on_page_crashed();
  } catch (...) {
    // The window keeps its last picture; the tray's Open sends it somewhere again.
  }
}

bool WindowRules::report(WindowEvent event, bool otherwise) const noexcept {
  if (!event_handler_) return otherwise;
  try {
    return event_handler_(std::move(event));
  } catch (...) {
    return otherwise;
  }
}

bool WindowRules::close_cancelled() const noexcept {
  return report({WindowEvent::Kind::close_requested}, false);
}

bool WindowRules::key_taken(const Accelerator& key) const noexcept {
  return report({WindowEvent::Kind::key_pressed, key}, false);
}

bool WindowRules::download_refused() const noexcept {
  return report({WindowEvent::Kind::download_requested}, true);
}

}  // namespace quellora::platform
