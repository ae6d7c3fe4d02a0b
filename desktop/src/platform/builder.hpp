#pragma once
// Assembles an application: services in the order they are attached, host-managed state,
// host commands, the menu-event listener and the setup hook, then hands the whole definition
// to a backend (GTK for the program, the fake one for unit tests).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/app_config.hpp"
#include "platform/application.hpp"

namespace quellora::platform {

// A call of window.__SHELL__.core.invoke as the shell received it.
struct InvokeRequest {
  std::string method;                 // HTTP method of the channel request
  std::optional<std::string> origin;  // the engine-reported Origin header, if any
  std::string window_label;
  std::string command;
  std::string body;  // JSON text of the argument object (may be empty)
};

using CommandHandler = std::function<Result<Json>(Application&, const Json& args)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

using MenuListener = std::function<void(Application&, std::string_view item_id)>;
using SetupHook = std::function<Result<void>(Application&)>;

struct Asset {
  std::string mime_type;
  std::string bytes;  // decompressed content
};
using AssetResolver = std::function<std::optional<Asset>(std::string_view path)>;

enum class ServiceKind { opener, notifications, updater, launch_at_login, hotkeys };

struct HotkeyBinding {
  Accelerator accelerator;
  std::function<void(Application&, KeyState)> handler;
};

struct AppDefinition {
  AppConfig config;
  std::vector<ServiceKind> services;  // in attachment order
  std::vector<HotkeyBinding> hotkeys;
  std::vector<std::function<void(StateRegistry&)>> states;  // in registration order
  std::vector<std::type_index> state_types;                 // the same order, by type
  CommandTable commands;
  MenuListener on_menu_event;
  SetupHook setup;
  AssetResolver assets;  // built-in origin assets by path, plus "icons/..." images
};

// A built application, ready to run its event loop.
class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual Application& app() = 0;
  // Runs the event loop (the setup hook first) and returns the exit code. A failing setup
  // hook ends the run with its error.
  virtual Result<int> run() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<std::unique_ptr<Runtime>> build(AppDefinition definition) = 0;
};

class Builder {
 public:
  explicit Builder(Backend& backend) : backend_(backend) {}

  Builder& service(ServiceKind kind) {
    definition_.services.push_back(kind);
    return *this;
  }
  Builder& hotkey(Accelerator accelerator, std::function<void(Application&, KeyState)> handler) {
    definition_.services.push_back(ServiceKind::hotkeys);
    definition_.hotkeys.push_back({std::move(accelerator), std::move(handler)});
    return *this;
  }
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    definition_.states.push_back([value](StateRegistry& r) { r.manage<T>(value); });
    definition_.state_types.emplace_back(typeid(T));
    return *this;
  }
  Builder& commands(CommandTable table) {
    definition_.commands = std::move(table);
    return *this;
  }
  Builder& on_menu_event(MenuListener listener) {
    definition_.on_menu_event = std::move(listener);
    return *this;
  }
  Builder& setup(SetupHook hook) {
    definition_.setup = std::move(hook);
    return *this;
  }
  Builder& assets(AssetResolver resolver) {
    definition_.assets = std::move(resolver);
    return *this;
  }
  Result<std::unique_ptr<Runtime>> build(AppConfig config) {
    definition_.config = std::move(config);
    return backend_.build(std::move(definition_));
  }

 private:
  Backend& backend_;
  AppDefinition definition_;
};

}  // namespace quellora::platform
