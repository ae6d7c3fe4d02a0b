#pragma once
// What a backend builds an application from: the definition (configuration, services in the
// order they are attached, hotkeys, host commands, the menu-event listener, the setup hook and
// the assets). The core writes it (lib/app_definition.cpp) and hands it to a backend: GTK for
// the program, the fake one for unit tests. The handlers hold the host state they work on.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/app_config.hpp"
#include "platform/application.hpp"

namespace quellora::platform {

// A call of window.__SHELL__.core.invoke as the gate sees it, before its body is read.
struct InvokeRequest {
  std::string method;                 // HTTP method of the channel request
  std::optional<std::string> origin;  // the engine-reported Origin header, if any
  std::string window_label;
  std::string command;
};

// The arguments are the handler's own: it may move what it keeps out of them.
using CommandHandler = std::function<Result<Json>(Application&, Json args)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

using MenuListener = std::function<void(Application&, std::string_view item_id)>;
using SetupHook = std::function<Result<void>(Application&)>;

struct Asset {
  std::string mime_type;
  std::string bytes;  // decompressed content
};
using AssetResolver = std::function<std::optional<Asset>(std::string_view path)>;

// The platform services an application attaches (`AssemblySteps::attach`). Without the updater
// attached, `Application::create_updater` fails with `kNoUpdater`; without launch at login,
// `Application::launch_at_login` with `kNoLaunchAtLogin`.
enum class ServiceKind { opener, notifications, updater, launch_at_login, hotkeys };
inline constexpr std::string_view kNoUpdater = "no updater is attached";
inline constexpr std::string_view kNoLaunchAtLogin = "launch at login is not attached";

struct HotkeyBinding {
  Accelerator accelerator;
  std::function<void(Application&, KeyState)> handler;
};

struct AppDefinition {
  AppConfig config;
  std::vector<ServiceKind> services;   // in attachment order
  std::vector<HotkeyBinding> hotkeys;  // need ServiceKind::hotkeys among the services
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

}  // namespace quellora::platform
