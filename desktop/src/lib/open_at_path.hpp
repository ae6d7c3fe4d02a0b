#pragma once
// Bringing the main window forward and to a site path: straight there when it already shows
// the site host, otherwise through the built-in page, which probes the site first.

#include <string>
#include <string_view>

#include "platform/application.hpp"

namespace quellora::app {

// Percent-encodes every byte except ASCII letters, digits and "-", ".", "/", "_", "~", with
// upper-case hexadecimal digits.
std::string go_encode(std::string_view path);

// The built-in page asked to open `path`: its address with the query "go=<encoded path>".
std::string builtin_page_with_go(std::string_view path);

// Shows, unminimises and focuses the main window, then navigates it. Silent: every failure is
// ignored, and nothing happens without a main window.
void open_at_path(platform::Application& app, std::string_view path);

}  // namespace quellora::app
