#include "lib/open_at_path.hpp"

#include <cstdio>
#include <cstdlib>

#include "lib/config.hpp"
#include "lib/main_window.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace quellora::app {

namespace {

// Everything but letters, digits and "-._~/": what the built-in page's `go` query carries.
constexpr url::EncodeSet kGoEncodeSet = url::kC0ControlSet.with(" !\"#$%&'()*+,:;<=>?@[\\]^`{|}");

// The built-in page's address is a constant; failing to read it is a build fault.
const url::Url& builtin_page_url() {
  static const url::Url page = [] {
    auto parsed = url::parse(builtin_page_address());
    if (!parsed) {
      std::fputs("static url\n", stderr);
      std::_Exit(1);
    }
    return *parsed;
  }();
  return page;
}

bool shows_site_host(platform::Window& window) {
  const auto address = window.url();
  if (!address) return false;
  const auto parsed = url::parse(*address);
  return parsed && parsed->hostname() == site_host();
}

}  // namespace

std::string go_encode(std::string_view path) { return url::percent_encode(path, kGoEncodeSet); }

std::string builtin_page_with_go(std::string_view path) {
  const url::Url& page = builtin_page_url();
  // The whole query is replaced; the encoded path holds only characters a query keeps as
  // they are. (The built-in scheme is not a web scheme, so its origin() would be "null".)
  return page.protocol() + "//" + page.host() + std::string(page.pathname()) +
         "?go=" + go_encode(path);
}

void open_at_path(platform::Application& app, std::string_view path) {
  const platform::WindowPtr window = find_main_window(app);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();

  if (shows_site_host(*window)) {
    if (const auto target = url::parse(std::string(site_origin()) + std::string(path))) {
      (void)window->navigate(target->href());
      return;
    }
  }
  (void)window->navigate(builtin_page_with_go(path));
}

}  // namespace quellora::app
