/*
 * Carries one portal call through two waits: first for the method's reply, then for the Response
 * signal on the request object. `start` subscribes and calls, `on_reply` starts the answer timer
 * or fails, and `on_response` or `on_timeout` ends it. Every ending goes through `finish`, whose
 * flag keeps a later event from reporting a second time. The caller holds the request; the pending
 * reply holds it only weakly, while the signal and the timer hold a plain pointer that `finish`
 * takes back.
 */
#include "platform/gtk/dbus/portal_request.hpp"

#include <array>
#include <string_view>

#include "platform/gtk/guarded_callback.hpp"

namespace quellora::platform::gtk {

namespace {

constexpr const char* kRequest = "org.freedesktop.portal.Request";

// Errors that mean "this desktop has no such portal".
bool portal_absent(const std::string& remote) {
  static constexpr std::array<std::string_view, 5> kAbsent = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.UnknownObject"};
  // Whole names are compared. An error raised locally has an empty name here, matches none and so
  // does not count as absent.
  for (auto name : kAbsent)
    if (remote == name) return true;
  return false;
}

// ":1.42" -> "1_42", as the portal names its request objects.
std::string sender_part(GDBusConnection* bus) {
  const char* unique = g_dbus_connection_get_unique_name(bus);
  std::string name = unique != nullptr ? unique : "";
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

// What the method call's reply needs: the request, held weakly so that a reply after its end
// is dropped, and the handle it listens on.
struct Reply {
  std::weak_ptr<PortalRequest> request;
  std::string expected;
};

}  // namespace

// For connection ":1.42" and token "hotkeys1" this gives
// "/org/freedesktop/portal/desktop/request/1_42/hotkeys1".
std::string PortalRequest::handle_for(GDBusConnection* bus, const std::string& token) {
  return std::string(kPortalPath) + "/request/" + sender_part(bus) + "/" + token;
}

PortalRequest::PortalRequest(GDBusConnection* bus, int answer_ms, Answer on_answer,
                             Failure on_failure)
    : bus_(GRef<GDBusConnection>::retain(bus)),
      answer_ms_(answer_ms),
      on_answer_(std::move(on_answer)),
      on_failure_(std::move(on_failure)) {}

std::shared_ptr<PortalRequest> PortalRequest::start(GDBusConnection* bus, const PortalCall& call,
                                                    const std::string& token, GVariant* parameters,
                                                    Answer on_answer, Failure on_failure) {
  // `std::make_shared` cannot reach the private constructor. Shared ownership is required, because
  // the callbacks call `shared_from_this`.
  std::shared_ptr<PortalRequest> request(
      new PortalRequest(bus, call.answer_ms, std::move(on_answer), std::move(on_failure)));
  const std::string expected = handle_for(bus, token);
  // Listening before calling: the answer may come before the call returns.
  request->listen_to(expected);
  // `call_ms` limits only the method's own reply. The Reply allocated here is freed in `on_reply`,
  // which GDBus runs for a cancelled call too.
  g_dbus_connection_call(bus, kPortal, kPortalPath, call.interface, call.method, parameters,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, call.call_ms,
                         request->cancellable_.get(), &PortalRequest::on_reply,
                         new Reply{request, expected});
  return request;
}

// Runs neither callback: dropping the request ends it silently.
PortalRequest::~PortalRequest() { finish(); }

void PortalRequest::listen_to(const std::string& path) {
  // There is one subscription at a time, so moving to a new path drops the old one; an empty path
  // only drops it.
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  subscription_ = 0;
  if (path.empty()) return;
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortal, kRequest, "Response", path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &PortalRequest::on_response, this, nullptr);
}

// The method answered with its request object: wait for the Response there, for a while.
void PortalRequest::replied(const std::string& handle, const std::string& expected) {
  if (handle != expected) listen_to(handle);
  // The answer's time starts at the reply, so the limits add up: 5000 and 120000 ms allow up to
  // 125 seconds in all.
  timer_ = g_timeout_add(static_cast<guint>(answer_ms_), &PortalRequest::on_timeout, this);
}

void PortalRequest::finish() {
  // May run more than once, as the destructor calls it again after an answer; the ids are set to 0
  // so that nothing is removed twice. Cancelling makes a call still in flight complete with an
  // error, which `on_reply` then drops.
  finished_ = true;
  listen_to({});
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = 0;
  g_cancellable_cancel(cancellable_.get());
}

void PortalRequest::fail_with(PortalFailure failure) {
  // Finished first, so that the callback is free to drop this request or start another.
  finish();
  if (on_failure_) on_failure_(failure);
}

void PortalRequest::on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
  g_autoptr(GError) error = nullptr;
  // Collected even if the request is gone, to release the reply or the error.
  g_autoptr(GVariant) value =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  guarded([&] {
    const auto self = reply->request.lock();
    // A Response can overtake the reply; returning here keeps the timer from starting after the
    // answer.
    if (!self || self->finished_) return;  // given up or answered meanwhile
    if (value) {
      const char* handle = nullptr;
      g_variant_get(value, "(&o)", &handle);
      self->replied(handle, reply->expected);
      return;
    }
    g_autofree char* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote != nullptr ? remote : "";
    // A time-out is either GDBus's own, when `call_ms` runs out, or the bus reporting that no
    // reply came.
    const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
                           name == "org.freedesktop.DBus.Error.NoReply";
    // Strips the remote name from the message for display, so the name has to be read before this.
    if (error) g_dbus_error_strip_remote_error(error);
    const std::string detail = error ? error->message : "no answer";
    using enum PortalFailure::Kind;
    // The time-out is tested first, then absence; anything else, such as an access error, is a
    // refusal with its message.
    self->fail_with({timed_out ? no_answer : portal_absent(name) ? absent : refused, detail});
  });
}

void PortalRequest::on_response(GDBusConnection*, const char*, const char*, const char*,
                                const char*, GVariant* parameters, gpointer data) {
  guarded([&] {
    auto* request = static_cast<PortalRequest*>(data);
    // A Response of another shape is ignored, which leaves the timer to end the wait.
    if (request->finished_ || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 code = 0;
    g_autoptr(GVariant) results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    // Kept alive through the answer, which may well drop its owner's hold on the request.
    const auto self = request->shared_from_this();
    self->finish();
    // `results` is released after this call, so the callback has to copy what it keeps.
    if (self->on_answer_) self->on_answer_(code, results);
  });
}

gboolean PortalRequest::on_timeout(gpointer data) {
  guarded([&] {
    auto* request = static_cast<PortalRequest*>(data);
    request->timer_ = 0;  // this source ends by returning G_SOURCE_REMOVE
    // The failure callback may drop the last outside hold on the request, so one is kept here
    // until it returns.
    const auto self = request->shared_from_this();
    self->fail_with({PortalFailure::Kind::no_answer, "no answer"});
  });
  return G_SOURCE_REMOVE;
}

}  // namespace quellora::platform::gtk
