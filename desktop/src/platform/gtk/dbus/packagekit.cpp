/*
 * Runs one PackageKit transaction from start to verdict on the calling thread, by turning a
 * private main context until something ends the wait. The transaction's signals, the deadline, the
 * look at the package and the caller's cancellation all write to one Verdict on the waiting
 * function's stack. The order matters: context first, then the transaction, the subscription, the
 * install call and the loop. Everything that points to the Verdict has to be detached before the
 * function returns. The installer class at the end only fits this to the updater's interface.
 */
#include "platform/gtk/dbus/packagekit.hpp"

#include <gio/gio.h>

#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/stop_cancellable.hpp"
#include "platform/gtk/thread_context.hpp"

namespace quellora::platform::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.PackageKit";
constexpr const char* kTransaction = "org.freedesktop.PackageKit.Transaction";
constexpr guint32 kExitSuccess = 1;  // PackageKit's exit enum
constexpr guint64 kNoFlags = 0;      // not "only trusted": our own signature is the trust
constexpr int kCallTimeoutMs = 25000;
// How often the package is looked at while PackageKit works (its events are queued meanwhile).
constexpr guint kWatchMs = 100;

// Written by the callbacks below and read by the loop that dispatches them, all on one thread, so
// it needs no lock. `done` alone ends the loop; the other flags say why it ended.
struct Verdict {
  update::TempPackage* package = nullptr;
  bool done = false;
  bool finished = false;  // PackageKit gave its verdict
  bool success = false;
  bool cancel = false;  // the transaction is to be cancelled: deadline passed, package touched
};

void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
               GVariant* parameters, gpointer data) {
  auto* verdict = static_cast<Verdict*>(data);
  // Finished carries the exit code and the run time. (1, 5200) sets success, while (2, 5200) ends
  // the wait as a failure. A Finished of another shape is ignored, and the wait goes on.
  if (g_strcmp0(signal, "Finished") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 exit = 0, runtime = 0;
    g_variant_get(parameters, "(uu)", &exit, &runtime);
    verdict->success = exit == kExitSuccess;
    verdict->finished = true;
    verdict->done = true;
  } else if (g_strcmp0(signal, "Destroy") == 0) {
    // A Destroy that follows Finished changes nothing, as success is already recorded.
    verdict->done = true;  // gone without a verdict: a failure
  }
}

gboolean on_deadline(gpointer data) {
  auto* verdict = static_cast<Verdict*>(data);
  verdict->cancel = true;
  verdict->done = true;
  return G_SOURCE_REMOVE;
}

gboolean on_watch(gpointer data) {
  auto* verdict = static_cast<Verdict*>(data);
  if (verdict->package->intact()) return G_SOURCE_CONTINUE;
  verdict->cancel = true;
  verdict->done = true;
  return G_SOURCE_REMOVE;
}

gboolean on_cancelled(GCancellable*, gpointer data) {
  // Sets no `cancel`, unlike the deadline and the watch: this ends only the wait and leaves the
  // transaction running.
  static_cast<Verdict*>(data)->done = true;
  return G_SOURCE_REMOVE;
}

void attach(GSource* source, GSourceFunc callback, Verdict* verdict, GMainContext* context) {
  // The context takes its own reference to the source, so the caller still has to destroy it;
  // dropping the caller's reference would leave it attached.
  g_source_set_callback(source, callback, verdict, nullptr);
  g_source_attach(source, context);
}

}  // namespace

Result<void> install_with_packagekit(update::TempPackage& package, std::chrono::seconds deadline,
                                     GCancellable* cancellable) {
  // GDBus delivers signals in the context that was the thread's default at subscription, and the
  // loop below turns only this one, so it comes first.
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

  Verdict verdict{&package};
  // Subscribed before InstallFiles, so that a Finished sent during that blocking call is queued
  // for the loop and not lost.
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus.get(), kService, kTransaction, nullptr, path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      on_signal, &verdict, nullptr);

  const std::string file = package.path().string();
  // "^as" reads the array up to its null entry; `file` has to stay alive until the variant is
  // built.
  const char* files[] = {file.c_str(), nullptr};
  g_autoptr(GVariant) started =
      g_dbus_connection_call_sync(bus.get(), kService, path.c_str(), kTransaction, "InstallFiles",
                                  g_variant_new("(t^as)", kNoFlags, files), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, nullptr);
  if (started) {
    g_autoptr(GSource) timeout = g_timeout_source_new_seconds(static_cast<guint>(deadline.count()));
    attach(timeout, on_deadline, &verdict, context.get());
    g_autoptr(GSource) watch = g_timeout_source_new(kWatchMs);
    attach(watch, on_watch, &verdict, context.get());
    g_autoptr(GSource) cancelled = cancellable ? g_cancellable_source_new(cancellable) : nullptr;
    if (cancelled) attach(cancelled, G_SOURCE_FUNC(on_cancelled), &verdict, context.get());
    while (!verdict.done) g_main_context_iteration(context.get(), TRUE);
    // These sources hold a pointer to `verdict` and would otherwise still be dispatched by the
    // draining loop at the end.
    g_source_destroy(timeout);
    g_source_destroy(watch);
    if (cancelled) g_source_destroy(cancelled);
  }
  // The deadline and Finished can fall in the same iteration; a verdict that has arrived makes the
  // Cancel pointless.
  if (verdict.cancel && !verdict.finished) {
    // No answer is awaited: what matters is that PackageKit stops before it reads the file.
    g_dbus_connection_call(bus.get(), kService, path.c_str(), kTransaction, "Cancel", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    // The call above is only queued, so it is flushed to be sent before the connection may be
    // released.
    g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
  }
  g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  // Let the unsubscription's pending work run before the verdict goes out of scope.
  while (g_main_context_iteration(context.get(), FALSE)) {
  }
  // Checked only here, since an earlier return would leave the subscription pointing at a dead
  // `verdict`.
  if (!started) return fail("PackageKit refused the package");
  if (!verdict.success) return fail("the package was not installed");
  return {};
}

namespace {

class PackageKitInstaller : public update::PackageInstaller {
 public:
  Result<void> install(update::TempPackage& package, std::chrono::seconds deadline,
                       std::stop_token stop) override {
    // Has to live through the whole call: its cancellable ends the blocking D-Bus calls as well as
    // the wait.
    const StopCancellable cancel(std::move(stop));
    return install_with_packagekit(package, deadline, cancel.get());
  }
};

}  // namespace

std::unique_ptr<update::PackageInstaller> packagekit_installer() {
  return std::make_unique<PackageKitInstaller>();
}

}  // namespace quellora::platform::gtk
