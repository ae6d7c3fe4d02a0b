#include "shell/gtk/packagekit.hpp"

#include <gio/gio.h>

#include <string>

#include "shell/gtk/gobject_ref.hpp"
#include "shell/gtk/thread_context.hpp"

namespace quellora::shell::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.PackageKit";
constexpr const char* kTransaction = "org.freedesktop.PackageKit.Transaction";
constexpr guint32 kExitSuccess = 1;  // PackageKit's exit enum
constexpr guint64 kNoFlags = 0;      // not "only trusted": our own signature is the trust
constexpr int kCallTimeoutMs = 25000;

struct Verdict {
  bool done = false;
  bool success = false;
};

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
               GVariant* parameters, gpointer data) {
  auto* verdict = static_cast<Verdict*>(data);
  if (g_strcmp0(signal, "Finished") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 exit = 0, runtime = 0;
    g_variant_get(parameters, "(uu)", &exit, &runtime);
    verdict->success = exit == kExitSuccess;
    verdict->done = true;
  } else if (g_strcmp0(signal, "Destroy") == 0) {
    verdict->done = true;  // gone without a verdict: a failure
  }
}

gboolean on_deadline(gpointer data) {
  static_cast<Verdict*>(data)->done = true;
  return G_SOURCE_REMOVE;
}

gboolean on_cancelled(GCancellable*, gpointer data) { return on_deadline(data); }

}  // namespace

Result<void> install_with_packagekit(const std::filesystem::path& deb,
                                     std::chrono::seconds deadline, GCancellable* cancellable) {
  ThreadContext context;
  // The failures below carry fixed texts, so the toolkit's reasons are not asked for.
  auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SYSTEM, cancellable, nullptr));
  if (!bus) return fail("no system bus");

  g_autoptr(GVariant) created = g_dbus_connection_call_sync(
      bus.get(), kService, "/org/freedesktop/PackageKit", kService, "CreateTransaction", nullptr,
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, nullptr);
  if (!created) return fail("PackageKit is not available");
  const char* raw_path = nullptr;
  g_variant_get(created, "(&o)", &raw_path);
  const std::string path = raw_path;

  Verdict verdict;
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus.get(), kService, kTransaction, nullptr, path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, &verdict, nullptr);

  const char* files[] = {deb.c_str(), nullptr};
  g_autoptr(GVariant) started =
      g_dbus_connection_call_sync(bus.get(), kService, path.c_str(), kTransaction, "InstallFiles",
                                  g_variant_new("(t^as)", kNoFlags, files), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, nullptr);
  if (started) {
    g_autoptr(GSource) timeout = g_timeout_source_new_seconds(static_cast<guint>(deadline.count()));
    g_source_set_callback(timeout, on_deadline, &verdict, nullptr);
    g_source_attach(timeout, context.get());
    g_autoptr(GSource) cancelled = cancellable ? g_cancellable_source_new(cancellable) : nullptr;
    if (cancelled) {
      g_source_set_callback(cancelled, G_SOURCE_FUNC(on_cancelled), &verdict, nullptr);
      g_source_attach(cancelled, context.get());
    }
    while (!verdict.done) g_main_context_iteration(context.get(), TRUE);
    g_source_destroy(timeout);
    if (cancelled) g_source_destroy(cancelled);
  }
  g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  // Let the unsubscription's pending work run before the verdict goes out of scope.
  while (g_main_context_iteration(context.get(), FALSE)) {
  }
  if (!started) return fail("PackageKit refused the package");
  if (!verdict.success) return fail("the package was not installed");
  return {};
}

}  // namespace quellora::shell::gtk
