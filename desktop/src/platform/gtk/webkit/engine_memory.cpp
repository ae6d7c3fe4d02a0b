#include "platform/gtk/webkit/engine_memory.hpp"

namespace quellora::platform::gtk {
namespace {

// By default the engine's limit is the machine's memory (up to 3 GiB), so a helper process
// only gives memory back once it holds a gigabyte or so. One window showing one page of one
// site needs far less: with these limits the web process starts dropping caches it can rebuild
// (decoded images, font and style caches, a garbage collection) from about 127 MiB
// (a third of the limit) and insists from 192 MiB (half). Below that nothing changes: the
// offline chamber idles below the first mark, so no release runs there.
constexpr guint kWebProcessLimitMiB = 384;
// The network process holds the site's connections and the page's storage; its own caches
// are small.
constexpr guint kNetworkProcessLimitMiB = 128;
// Each check reads the process's whole /proc/self/smaps (some 15 ms of CPU in the web
// process); the engine's default is every 30 s. A window that mostly sits idle grows slowly,
// so once a minute is soon enough.
constexpr gdouble kPollIntervalSeconds = 60;

MemoryPressureSettingsPtr limited_to(guint mebibytes) {
  MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), mebibytes);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), kPollIntervalSeconds);
  return settings;
}

}  // namespace

MemoryPressureSettingsPtr web_process_memory_settings() { return limited_to(kWebProcessLimitMiB); }

void set_network_process_memory_settings() {
  webkit_website_data_manager_set_memory_pressure_settings(
      limited_to(kNetworkProcessLimitMiB).get());
}

}  // namespace quellora::platform::gtk
