// The backend contract over the fake backend: its windows, tray and loop answer as the real
// backends do, so the core's unit tests over it mean something.

#include <memory>
#include <string>

#include "contract/backend_contract.hpp"
#include "platform/fake/fake_backend.hpp"
#include "url/url.hpp"

namespace quellora::testing {
namespace {

using platform::fake::FakeWindow;

class FakeDriver final : public BackendDriver {
 public:
  base::Result<std::unique_ptr<platform::Runtime>> build(
      platform::AppDefinition definition) override {
    return backend_.build(std::move(definition));
  }
  bool wait_until(const std::function<bool()>& done) override {
    backend_.app()->run_posted();
    return done();
  }
  bool page_loaded(platform::Window&) override { return true; }
  void user_closes(platform::Window& window) override { (void)fake(window).request_close(); }
  void user_presses(platform::Window& window, platform::Accelerator key) override {
    if (fake(window).press_key(key)) return;
    if (!keys_seen_.empty()) keys_seen_ += ' ';
    keys_seen_ += (key.modifiers & platform::Accelerator::control) ? "Control+q" : "q";
  }
  std::string keys_the_page_saw(platform::Window&) override { return keys_seen_; }
  void page_crashes(platform::Window& window) override { fake(window).crash_page(); }
  void page_navigates(platform::Window& window, std::string_view url) override {
    (void)fake(window).request_navigation(url, true);
  }
  void page_opens_window(platform::Window& window, std::string_view url) override {
    fake(window).request_new_window(url);
  }
  void page_downloads(platform::Window& window, std::string_view) override {
    (void)fake(window).request_download();
  }
  void page_calls(platform::Window& window, std::string command, std::string args_json,
                  std::function<void(std::string)> settled) override {
    // The engine's Origin: that of the page the window shows.
    const auto page = url::parse(fake(window).current_url());
    const std::string origin = page ? page->protocol() + "//" + page->host() : "null";
    const platform::ChannelAnswer answer = backend_.app()->call_channel(
        {"POST", platform::channel_address(command), origin, window.label()}, args_json);
    settled((answer.status == 200 ? "ok " : "error ") + answer.body);
  }

 private:
  static FakeWindow& fake(platform::Window& window) { return dynamic_cast<FakeWindow&>(window); }
  platform::fake::FakeBackend backend_;
  std::string keys_seen_;
};

INSTANTIATE_TEST_SUITE_P(Fake, BackendContract, ::testing::Values(DriverFactory([] {
                           return std::unique_ptr<BackendDriver>(new FakeDriver);
                         })),
                         backend_name);

}  // namespace
}  // namespace quellora::testing
