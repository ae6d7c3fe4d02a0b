#pragma once
// How much memory the engine's helper processes may keep before they give some back.

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/app_config.hpp"

namespace quellora::platform::gtk {

struct MemoryPressureSettingsDeleter {
  void operator()(WebKitMemoryPressureSettings* settings) const {
    webkit_memory_pressure_settings_free(settings);
  }
};
using MemoryPressureSettingsPtr =
    std::unique_ptr<WebKitMemoryPressureSettings, MemoryPressureSettingsDeleter>;

// For the web process of the window's context (passed when the context is made); null for the
// engine's own.
MemoryPressureSettingsPtr web_process_memory_settings(const EngineConfig& engine);

// Applies to every network process started after the call: call it before the context exists.
void set_network_process_memory_settings(const EngineConfig& engine);

}  // namespace quellora::platform::gtk
