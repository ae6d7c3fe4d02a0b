#pragma once
// One call of a desktop portal method that answers through a Request object
// (org.freedesktop.portal.Request): the handle path the portal will use for the caller's
// token, the wait for that object's Response signal (subscribed before the call, as the answer
// may come before the call returns; moved to the handle the portal returns if it differs), a
// time limit for the answer, and the end of the wait. Everything runs on the thread whose main
// context was the default when the request was made.
//
//   pending_ = PortalRequest::start(bus, {kShortcuts, "BindShortcuts", 5000, 120000}, token,
//                                   parameters, on_answer, on_failure);
//
// Exactly one of the two callbacks runs, once. Destroying the request (also from inside a
// callback) cancels the call and drops a late answer.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gobject_ref.hpp"

namespace quellora::platform::gtk {

// Where the desktop's portals are served.
inline constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct PortalCall {
  const char* interface;  // on the portal's object, e.g. "org.freedesktop.portal.GlobalShortcuts"
  const char* method;
  int call_ms;    // the method's own reply
  int answer_ms;  // the Response after it (a portal may ask the user first)
};

struct PortalFailure {
  enum class Kind {
    absent,     // the desktop has no such portal (or no such method in it)
    refused,    // the call failed; `detail` says how
    no_answer,  // no reply, or no Response in time
  };
  Kind kind;
  std::string detail;
};

class PortalRequest : public std::enable_shared_from_this<PortalRequest> {
 public:
  using Answer = std::function<void(guint32 code, GVariant* results)>;
  using Failure = std::function<void(const PortalFailure& failure)>;

  // Calls the method with `parameters`, whose options carry `token` as "handle_token".
  static std::shared_ptr<PortalRequest> start(GDBusConnection* bus, const PortalCall& call,
                                              const std::string& token, GVariant* parameters,
                                              Answer on_answer, Failure on_failure);
  ~PortalRequest();
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;

  // The request object the portal names for `token` of the connection `bus`.
  static std::string handle_for(GDBusConnection* bus, const std::string& token);

 private:
  PortalRequest(GDBusConnection* bus, int answer_ms, Answer on_answer, Failure on_failure);

  void listen_to(const std::string& path);
  void replied(const std::string& handle, const std::string& expected);
  // Ends the wait: no signal, timer or reply reaches this request afterwards.
  void finish();
  void fail_with(PortalFailure failure);

  static void on_reply(GObject* source, GAsyncResult* result, gpointer data);
  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, gpointer data);
  static gboolean on_timeout(gpointer data);

  GRef<GDBusConnection> bus_;
  int answer_ms_;
  Answer on_answer_;
  Failure on_failure_;
  GRef<GCancellable> cancellable_ = GRef<GCancellable>::adopt(g_cancellable_new());
  guint subscription_ = 0;
  guint timer_ = 0;
  bool finished_ = false;
};

}  // namespace quellora::platform::gtk
