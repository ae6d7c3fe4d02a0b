/*
 * Puts questions to a window's rules as a web engine would and checks the answers: where the
 * window starts, which scripts its pages run, what becomes a download and what each callback
 * returns. Two small builders make the spec, and the rules made from it are called directly, with
 * no window or engine running. Navigation, new windows and crashes go to handlers in the spec,
 * while close, key and download questions go to the single handler given to on_event.
 */
#include "platform/window_rules.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shell_bridge.hpp"

namespace quellora::testing {
namespace {

using platform::NavigationDecision;
using platform::WindowEvent;
using platform::WindowRules;

// The label is fixed because the error for an unusable address quotes it, as in "the window main
// has no address".
platform::WindowConfig entry(std::string url) {
  platform::WindowConfig config;
  config.label = "main";
  config.url = std::move(url);
  return config;
}

// Leaves every handler unset, so rules built straight from it stand for the missing case; tests
// that want handlers assign them afterwards.
platform::WindowSpec spec_of(std::string init_script = "") {
  platform::WindowSpec spec;
  spec.config = entry("index.html");
  spec.init_script = std::move(init_script);
  return spec;
}

// A relative address is joined to the builtin origin with its query kept, and an empty one gives
// the root. An absolute address keeps its own origin, but its scheme and host come out in lower
// case and a bare host gains a slash.
TEST(WindowRules, AWindowStartsAtItsAddressReadAgainstTheBuiltinOrigin) {
  const std::pair<std::string, std::string> cases[] = {
      {"index.html", "quellora://localhost/index.html"},
      {"stopped.html?x=1", "quellora://localhost/stopped.html?x=1"},
      {"", "quellora://localhost/"},
      {"https://vmrk.example/portal", "https://vmrk.example/portal"},  // absolute: as written
      {"HTTPS://Vmrk.Example", "https://vmrk.example/"},
      {"quellora://localhost/index.html", "quellora://localhost/index.html"},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(*platform::start_address(entry(url)), expected) << url;
  // The bracket opens an IPv6 host that is not closed, so the address cannot be parsed and an
  // error comes back in place of a fallback page.
  EXPECT_EQ(platform::start_address(entry("https://[broken/")).error().message,
            "the window main has no address: https://[broken/");
}

TEST(WindowRules, PagesRunTheChannelScriptFirstThenTheWindowsOwn) {
  platform::WindowSpec spec = spec_of("window.own = 1;");
  EXPECT_EQ(WindowRules(spec).document_start_scripts(),
            (std::vector<std::string_view>{platform::shell_bridge_js(), "window.own = 1;"}));
  // An empty own script adds no entry: the list has one element, not a second empty one.
  spec.init_script.clear();
  EXPECT_EQ(WindowRules(spec).document_start_scripts(),
            std::vector<std::string_view>{platform::shell_bridge_js()});
}

TEST(WindowRules, ADownloadIsWhatTheEngineCannotShowOrWhatAsksToBeSaved) {
  struct Case {
    bool can_show;
    std::optional<std::string_view> disposition;
    bool download;
  };
  // What the engine cannot show is a download whatever the disposition says. Otherwise the part
  // before the semicolon decides, trimmed and without regard to case: "  ATTACHMENT ;filename=a"
  // matches, while "attachments" does not, since the whole word must be equal.
  const Case cases[] = {
      {false, std::nullopt, true},
      {false, "inline", true},
      {true, std::nullopt, false},
      {true, "inline", false},
      {true, "inline; filename=a.pdf", false},
      {true, "attachment", true},
      {true, "Attachment; filename=\"a.pdf\"", true},
      {true, "  ATTACHMENT ;filename=a", true},
      {true, "attachments", false},
      {true, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::is_download(c.can_show, c.disposition), c.download)
        << c.can_show << " " << c.disposition.value_or("(none)");
}

// Every answer to the engine when the core's rules are missing, when they fail, and when they
// speak.
TEST(WindowRules, EachCallbackHasItsAnswerWhenTheRuleIsMissingOrFails) {
  // With no handlers, navigation is allowed, the window may close and keys are left alone, yet a
  // download is still refused.
  WindowRules missing(spec_of());
  EXPECT_EQ(missing.navigation("https://anywhere.example/", true), NavigationDecision::allow);
  missing.new_window_requested("https://anywhere.example/");
  missing.page_crashed();
  EXPECT_FALSE(missing.close_cancelled());
  EXPECT_FALSE(missing.key_taken({}));
  EXPECT_TRUE(missing.download_refused());

  const auto boom = [] { throw std::runtime_error("the rule failed"); };
  platform::WindowSpec failing_spec = spec_of();
  failing_spec.on_navigation = [&](std::string_view, bool) -> NavigationDecision {
    boom();
    return NavigationDecision::allow;
  };
  failing_spec.on_new_window = [&](std::string_view) { boom(); };
  failing_spec.on_page_crashed = [&] { boom(); };
  WindowRules failing(failing_spec);
  failing.on_event([&](WindowEvent) -> bool {
    boom();
    return true;
  });
  // Navigation is the one answer that differs from the missing case: a rule that throws refuses,
  // where an absent rule allows.
  EXPECT_EQ(failing.navigation("https://vmrk.example/", true), NavigationDecision::refuse);
  failing.new_window_requested("https://vmrk.example/");  // nothing escapes
  failing.page_crashed();
  EXPECT_FALSE(failing.close_cancelled());
  EXPECT_FALSE(failing.key_taken({}));
  EXPECT_TRUE(failing.download_refused());

  std::vector<std::string> heard;
  platform::WindowSpec speaking_spec = spec_of();
  speaking_spec.on_navigation = [&](std::string_view url, bool gesture) {
    heard.push_back(std::string(url) + (gesture ? " by hand" : ""));
    return NavigationDecision::refuse;
  };
  speaking_spec.on_new_window = [&](std::string_view url) { heard.emplace_back(url); };
  speaking_spec.on_page_crashed = [&] { heard.emplace_back("crash"); };
  WindowRules speaking(speaking_spec);
  std::vector<WindowEvent::Kind> events;
  // True means cancelled for a close, taken for a key and refused for a download, so returning
  // false for the download alone lets it through.
  speaking.on_event([&](WindowEvent event) {
    events.push_back(event.kind);
    return event.kind != WindowEvent::Kind::download_requested;
  });
  EXPECT_EQ(speaking.navigation("https://a.example/", true), NavigationDecision::refuse);
  speaking.new_window_requested("https://b.example/");
  speaking.page_crashed();
  EXPECT_TRUE(speaking.close_cancelled());
  EXPECT_TRUE(speaking.key_taken({}));
  EXPECT_FALSE(speaking.download_refused());
  EXPECT_EQ(heard, (std::vector<std::string>{"https://a.example/ by hand", "https://b.example/",
                                             "crash"}));
  // Close, key and download make the three; navigation, new window and crash do not reach this
  // handler.
  EXPECT_EQ(events.size(), 3u);
}

// Without rules to ask, a null pointer counts as a refusal; with them, the handler's answer
// stands.
TEST(WindowRules, ADownloadThatBelongsToNoWindowIsRefused) {
  EXPECT_TRUE(platform::download_refused(nullptr));
  WindowRules lets_through(spec_of());
  lets_through.on_event([](WindowEvent) { return false; });
  EXPECT_FALSE(platform::download_refused(&lets_through));
}

}  // namespace
}  // namespace quellora::testing
