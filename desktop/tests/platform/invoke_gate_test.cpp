#include "platform/invoke_gate.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/fake/fake_application.hpp"

namespace quellora::testing {
namespace {

using platform::InvokeRequest;

const std::string kPage = "quellora://localhost";

// One grant for window "main" on kPage: "ok", "throws", and "granted_only", which no handler
// serves.
struct Gate {
  Gate() : app(definition(), std::make_shared<platform::fake::CallLog>(), std::nullopt) {}
  static platform::AppDefinition definition() {
    platform::AppDefinition d;
    d.config.grants.push_back({"page", {"main"}, kPage, {"ok", "throws", "granted_only"}});
    d.commands["ok"] = [](platform::Application&, const base::Json& args) {
      return base::Result<base::Json>(args);
    };
    d.commands["throws"] = [](platform::Application&,
                              const base::Json&) -> base::Result<base::Json> {
      throw std::runtime_error("a handler's exception");
    };
    d.commands["ungranted"] = d.commands["ok"];
    return d;
  }
  base::Result<const platform::CommandHandler*> admit(InvokeRequest request) {
    return platform::admit(app, app.definition().commands, request);
  }
  base::Result<base::Json> run(std::string_view body, const std::string& command = "ok") {
    return platform::run_admitted(app, app.definition().commands.at(command), command, body);
  }
  platform::fake::FakeApplication app;
};

TEST(InvokeGate, OnlyAPostWithAnEngineSetOriginInAGrantedWindowIsAdmitted) {
  Gate gate;
  EXPECT_TRUE(gate.admit({"POST", kPage, "main", "ok"}).has_value());
  const InvokeRequest refused[] = {
      {"POST", std::nullopt, "main", "ok"},
      {"POST", "", "main", "ok"},
      {"POST", "null", "main", "ok"},
      {"GET", kPage, "main", "ok"},
      {"HEAD", kPage, "main", "ok"},
      {"OPTIONS", kPage, "main", "ok"},
      {"PUT", kPage, "main", "ok"},
      {"post", kPage, "main", "ok"},
      {"", kPage, "main", "ok"},
  };
  for (const InvokeRequest& request : refused)
    EXPECT_EQ(gate.admit(request).error().message,
              "the host refuses requests that are not page calls")
        << request.method << " " << request.origin.value_or("(none)");
  for (const char* window : {"other", ""})
    EXPECT_EQ(gate.admit({"POST", kPage, window, "ok"}).error().message,
              "ok not allowed on this page");
  EXPECT_EQ(gate.admit({"POST", kPage + "/", "main", "ok"}).error().message,
            "ok not allowed on this page");  // an address is not an origin
}

TEST(InvokeGate, ANameIsAdmittedOnlyWhenGrantedAndServedExactlyAsWritten) {
  Gate gate;
  for (const char* name : {"ungranted", "Ok", "OK", "ok ", ""})
    EXPECT_EQ(gate.admit({"POST", kPage, "main", name}).error().message,
              std::string(name) + " not allowed on this page");
  EXPECT_EQ(gate.admit({"POST", kPage, "main", "granted_only"}).error().message,
            "command granted_only not found");
}

TEST(InvokeGate, TheBodyIsBoundedInSizeAndNestingBeforeItIsParsed) {
  Gate gate;
  const std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(gate.run(deep).error().message, "invalid arguments for command ok: nested too deeply");
  const std::string big = R"({"pad":")" + std::string(platform::kMaxInvokeBody, 'x') + R"("})";
  EXPECT_EQ(gate.run(big).error().message, "invalid arguments for command ok: too large");
  EXPECT_EQ(gate.run("{not json").error().message, "invalid arguments for command ok: not JSON");
  // Brackets inside strings are text, not nesting.
  const std::string quoted = R"({"a":")" + std::string(1000, '[') + R"("})";
  EXPECT_EQ(gate.run(quoted)->at("a").get<std::string>().size(), 1000u);
  EXPECT_EQ(gate.run("")->dump(), "{}");
}

TEST(InvokeGate, AHandlersExceptionBecomesItsErrorText) {
  Gate gate;
  EXPECT_EQ(gate.run("{}", "throws").error().message, "a handler's exception");
}

}  // namespace
}  // namespace quellora::testing
