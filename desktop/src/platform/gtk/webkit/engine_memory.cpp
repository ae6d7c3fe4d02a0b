#include "platform/gtk/webkit/engine_memory.hpp"

namespace quellora::platform::gtk {
namespace {

// The limits and the interval are the configuration's (`EngineConfig`); 0 keeps the engine's
// default, and without any limit the engine keeps its own settings altogether.
MemoryPressureSettingsPtr limited_to(guint mebibytes, guint check_seconds) {
  if (mebibytes == 0) return nullptr;
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), mebibytes);
  if (check_seconds > 0)
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), check_seconds);
  return settings;
}

}  // namespace

MemoryPressureSettingsPtr web_process_memory_settings(const EngineConfig& engine) {
  return limited_to(engine.web_process_memory_mib, engine.memory_check_seconds);
}

void set_network_process_memory_settings(const EngineConfig& engine) {
  if (auto settings = limited_to(engine.network_process_memory_mib, engine.memory_check_seconds))
    webkit_website_data_manager_set_memory_pressure_settings(settings.get());
}

}  // namespace quellora::platform::gtk
