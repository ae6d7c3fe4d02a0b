/*
 * Hosts one engine view inside a parent window and routes the engine's events to the hooks the
 * caller supplied. Starting it makes a message-only window, then a controller, and hangs the event
 * handlers, scheme filters and start scripts on that before any page is opened. Requests to the
 * two schemes are answered by the channel hook, while navigations, new windows, downloads and keys
 * are put to their own hooks. If the browser process ends, a posted message leads to a new
 * environment and a new controller, set up from the state kept in the object.
 */
#include "platform/win32/webview/web_view.hpp"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <WebView2.h>
#include "platform/origins.hpp"
#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/virtual_keys.hpp"
#include "platform/win32/webview/com_handler.hpp"
#include "platform/win32/webview/engine_text.hpp"
#include "platform/win32/webview/message_wait.hpp"
#include "platform/win32/webview/page_scripts.hpp"
#include "platform/win32/webview/web_engine.hpp"
#include "platform/win32/webview/web_resource.hpp"
#include "url/url.hpp"

namespace quellora::platform::win32 {
namespace {

using windows::wide_of;

// The address as our parser serialises it (hosts stay as the engine gives them: punycode);
// an address it cannot read is passed on as it came, for the rules to refuse.
std::string canonical(std::string text) {
  const auto parsed = url::parse(text);
  return parsed ? parsed->href() : text;
}

// Posted by on_process_failed and picked up in message_procedure. Windows leaves the numbers from
// WM_APP up to applications.
constexpr UINT kRemakeMessage = WM_APP + 1;
constexpr wchar_t kMessageClass[] = L"QuelloraWebViewMessages";

// The controller and view may come and go during this object's life; the hooks, scripts, bounds,
// visibility and background stay, so that attach can set up a replacement. The engine is held by
// reference and must outlive the view.
class EngineView final : public WebView {
 public:
  EngineView(WebEngine& engine, HWND parent, const std::vector<std::string_view>& scripts,
             WebViewHooks hooks)
      : engine_(engine), parent_(parent), hooks_(std::move(hooks)) {
    // Wrapped once and stored as owned strings: the caller's views need not last, and attach needs
    // the scripts again after a remake.
    for (const std::string_view script : scripts) scripts_.push_back(top_document_only(script));
  }
  ~EngineView() override {
    // The handlers hold a bare pointer to this object, so the controller is closed before anything
    // else goes. Destroying the message window then also discards a remake still queued for it.
    detach();
    if (messages_) ::DestroyWindow(messages_);
  }

  Result<void> start() {
    // The window comes first because on_process_failed posts to it, and handlers are registered
    // during attach.
    TRY(make_message_window());
    return attach();
  }

  Result<void> navigate(std::string_view url) override {
    if (!view_) return fail("the web view is gone");
    // Success means that the engine accepted the call, not that the page loaded; on_navigation
    // still has its say.
    return check(view_->Navigate(wide_of(url).c_str()), "the page could not be opened");
  }

  Result<void> eval(std::string_view script) override {
    if (!view_) return fail("the web view is gone");
    // Neither the script's value nor an error it throws is passed on: the caller learns just
    // whether the engine took the script.
    auto ignored = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [](HRESULT, LPCWSTR) { return S_OK; });
    return check(view_->ExecuteScript(wide_of(script).c_str(), ignored.get()),
                 "the script could not be run");
  }

  Result<std::string> url() const override {
    if (!view_) return fail("the web view is gone");
    LPWSTR source = nullptr;
    TRY(check(view_->get_Source(&source), "the page's address could not be read"));
    return take_engine_text(source);
  }

  void set_bounds(const RECT& bounds) override {
    // Remembered even when there is no controller, so attach can apply the latest value to the
    // next one. Visibility and background work the same way.
    bounds_ = bounds;
    if (controller_) (void)controller_->put_Bounds(bounds);
  }

  void set_visible(bool visible) override {
    visible_ = visible;
    if (controller_) (void)controller_->put_IsVisible(visible ? TRUE : FALSE);
  }

  void focus() override {
    if (controller_) (void)controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  void set_background(const Rgba& colour) override {
    // The engine's colour puts alpha first: opaque red, with red and alpha at 255, becomes {255,
    // 255, 0, 0}.
    background_ = COREWEBVIEW2_COLOR{colour.alpha, colour.red, colour.green, colour.blue};
    set_background_now();
  }

 private:
  // A controller in `parent_` with everything the view hangs on it.
  Result<void> attach() {
    // Shared with the handler, which the engine may still call after a wait that ended early.
    struct Answer {
      bool given = false;
      HRESULT outcome = E_FAIL;
      ComPtr<ICoreWebView2Controller> controller;
    };
    const auto answer = std::make_shared<Answer>();
    auto made = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [answer](HRESULT result, ICoreWebView2Controller* controller) {
          *answer = {true, result, ComPtr<ICoreWebView2Controller>::share(controller)};
          return S_OK;
        });
    TRY(check(engine_.environment().CreateCoreWebView2Controller(parent_, made.get()),
              "the web view could not be made"));
    TRY(run_messages_until([&] { return answer->given; }));
    TRY(check(answer->outcome, "the web view could not be made"));
    // Stored before the remaining steps, so if one of them fails, detach can still close this
    // controller.
    controller_ = answer->controller;
    if (!controller_) return fail("the web view could not be made: the engine made none");
    TRY(check(controller_->get_CoreWebView2(view_.put()), "the web view could not be reached"));
    // The download event belongs to this later interface. Without it the view is not made at all,
    // since downloads could not be put to the hook.
    auto downloads = view_.query<ICoreWebView2_4>();
    if (!downloads) return fail("the WebView2 runtime is too old: it cannot refuse downloads");

    ComPtr<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view_->get_Settings(settings.put())) && settings)
      (void)settings->put_IsZoomControlEnabled(FALSE);  // no zoom keys or gestures
    // The colour goes on before any page can be opened, so it is there for the first paint.
    set_background_now();
    // Handlers are in place before the filters that send requests to them, and the scripts come
    // last because add_scripts pumps messages while it waits.
    TRY(listen(*downloads));
    TRY(add_filters());
    TRY(add_scripts());
    (void)controller_->put_Bounds(bounds_);
    (void)controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    return {};
  }

  // Our two schemes' requests come to the channel from every document, frames of another
  // origin too (the filter of older runtimes misses those: their calls then fail in the engine).
  Result<void> add_filters() {
    // Empty on a runtime without this interface, which selects the plain filter call below.
    const auto with_sources = view_.query<ICoreWebView2_22>();
    for (const std::string_view scheme : {kBuiltinScheme, kIpcScheme}) {
      const std::wstring pattern = wide_of(scheme) + L"://*";
      const HRESULT added = with_sources
                                ? with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                      pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                                : view_->AddWebResourceRequestedFilter(
                                      pattern.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
      TRY(check(added, "the built-in pages could not be served"));
    }
    return {};
  }

  // A runtime too old for it keeps its white until the page paints.
  void set_background_now() {
    // Until a colour has been set, the engine keeps its default.
    if (!background_) return;
    if (auto controller = controller_.query<ICoreWebView2Controller2>())
      (void)controller->put_DefaultBackgroundColor(*background_);
  }

  // Registered before the first page, and awaited: a page opened sooner would run without them.
  Result<void> add_scripts() {
    struct Answers {
      std::size_t waiting;
      HRESULT outcome = S_OK;
    };
    // The count starts at the full number of scripts and each completion takes one off: three
    // scripts go 3, 2, 1, 0. With no scripts it starts at 0 and the wait below ends without
    // reading a message.
    const auto answers = std::make_shared<Answers>(Answers{scripts_.size()});
    for (const auto& script : scripts_) {
      auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          [answers](HRESULT result, LPCWSTR) {
            // A later success does not clear an earlier failure, so one script that could not be
            // added fails the whole step.
            if (FAILED(result)) answers->outcome = result;
            --answers->waiting;
            return S_OK;
          });
      TRY(check(view_->AddScriptToExecuteOnDocumentCreated(wide_of(script).c_str(), added.get()),
                "the page scripts could not be added"));
    }
    TRY(run_messages_until([&] { return answers->waiting == 0; }));
    return check(answers->outcome, "the page scripts could not be added");
  }

  Result<void> listen(ICoreWebView2_4& downloads) {
    // One handler serves both the top document and frames, so a frame's navigation is held to the
    // same rule.
    auto navigation = make_handler<ICoreWebView2NavigationStartingEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          return on_navigation(args);
        });
    TRY(check(view_->add_NavigationStarting(navigation.get(), &token_),
              "the navigation rule could not be attached"));
    TRY(check(view_->add_FrameNavigationStarting(navigation.get(), &token_),
              "the navigation rule could not be attached"));
    TRY(check(view_->add_NewWindowRequested(
                  make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
                      [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                        return on_new_window(args);
                      })
                      .get(),
                  &token_),
              "the new-window rule could not be attached"));
    TRY(check(downloads.add_DownloadStarting(
                  make_handler<ICoreWebView2DownloadStartingEventHandler>(
                      [this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                        return on_download(args);
                      })
                      .get(),
                  &token_),
              "downloads could not be watched"));
    TRY(check(view_->add_WebResourceRequested(
                  make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
                      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                        return on_resource(args);
                      })
                      .get(),
                  &token_),
              "the built-in pages could not be served"));
    TRY(check(view_->add_ProcessFailed(
                  make_handler<ICoreWebView2ProcessFailedEventHandler>(
                      [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                        return on_process_failed(args);
                      })
                      .get(),
                  &token_),
              "the page process could not be watched"));
    // Keys are reported by the controller, not by the view as the other events are.
    TRY(check(
        controller_->add_AcceleratorKeyPressed(
            make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
                [this](ICoreWebView2Controller*,
                       ICoreWebView2AcceleratorKeyPressedEventArgs* args) { return on_key(args); })
                .get(),
            &token_),
        "keys could not be watched"));
    return {};
  }

  // Refused unless the rule allows it, also when the rule could not answer.
  HRESULT on_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    if (!args) return E_POINTER;
    (void)args->put_Cancel(TRUE);
    LPWSTR uri = nullptr;
    // Leaving here keeps the cancel set above, as an address that cannot be read cannot be judged.
    if (FAILED(args->get_Uri(&uri))) return S_OK;
    const std::string url = canonical(take_engine_text(uri));
    BOOL user_gesture = FALSE;
    (void)args->get_IsUserInitiated(&user_gesture);
    // Without a hook the navigation stays cancelled. If the gesture cannot be read, the hook is
    // told there was none.
    if (hooks_.navigation &&
        hooks_.navigation(url, user_gesture != FALSE) == NavigationDecision::allow)
      (void)args->put_Cancel(FALSE);
    return S_OK;
  }

  // The engine never opens a window of its own; the rule decides what happens to the address.
  HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return E_POINTER;
    (void)args->put_Handled(TRUE);
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri))) return S_OK;
    const std::string url = canonical(take_engine_text(uri));
    // The hook gets the address for information and returns nothing used here; the request already
    // counts as handled.
    if (hooks_.new_window) hooks_.new_window(url);
    return S_OK;
  }

  // Refused unless the core lets it through; nothing of the engine's download bar shows.
  HRESULT on_download(ICoreWebView2DownloadStartingEventArgs* args) {
    if (!args) return E_POINTER;
    (void)args->put_Cancel(TRUE);
    (void)args->put_Handled(TRUE);
    // The hook's answer reads the other way round from the navigation hook's: true keeps the
    // download cancelled, false lets it run. With no hook it stays cancelled.
    if (hooks_.download && !hooks_.download()) (void)args->put_Cancel(FALSE);
    return S_OK;
  }

  HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!args) return E_POINTER;
    // This is the answer that stands when the request cannot be read or no channel hook is set.
    ChannelAnswer answer = internal_error_answer();
    try {
      ComPtr<ICoreWebView2WebResourceRequest> request;
      if (SUCCEEDED(args->get_Request(request.put())) && request) {
        // The channel is called within the event and its answer is used before the handler
        // returns, so a slow hook holds up this thread.
        if (auto asked = resource_request_of(*request); asked && hooks_.channel)
          answer = hooks_.channel(asked->request, asked->body);
      }
    } catch (...) {
      // An exception must not cross into the engine's COM call, so it becomes an error answer.
      answer = internal_error_answer();
    }
    auto response = response_of(engine_.environment(), answer);
    // If the channel's answer cannot be turned into a response, the plain error answer is tried
    // once instead.
    if (!response) response = response_of(engine_.environment(), internal_error_answer());
    if (response) (void)args->put_Response(response->get());
    return S_OK;
  }

  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    if (!args) return E_POINTER;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (kind) {
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        // The controller is kept here; the hook decides what the view shows next.
        if (hooks_.page_crashed) hooks_.page_crashed();
        break;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        // The view is closed for good: made anew once the engine's event is over.
        (void)::PostMessageW(messages_, kRemakeMessage, 0, 0);
        break;
      default:  // a frame's, the GPU's or a helper's process: the engine goes on without it
        break;
    }
    return S_OK;
  }

  HRESULT on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    if (!args) return E_POINTER;
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    if (FAILED(args->get_KeyEventKind(&kind))) return S_OK;
    // Key releases are passed over, so one press reaches the hook as a key-down. The system kind
    // covers keys pressed together with Alt.
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
        kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
      return S_OK;
    UINT virtual_key = 0;
    if (FAILED(args->get_VirtualKey(&virtual_key))) return S_OK;
    const Accelerator pressed{held_modifiers(), key_of_virtual_key(virtual_key)};
    // Marked as handled when the hook claims the key; otherwise the page gets it as usual.
    if (hooks_.key && hooks_.key(pressed)) (void)args->put_Handled(TRUE);
    return S_OK;
  }

  // After the engine's browser process ended: a fresh engine, the view made in it again, and
  // the page reported lost, so the core sends it where a crashed page goes.
  void remake() {
    // The old controller belongs to the ended process. If the restart fails, the view stays
    // detached and navigate, eval and url return their error.
    detach();
    if (!engine_.restart()) return;
    // attach may fail after it has stored a controller, so the half-made view is closed and
    // dropped again.
    if (!attach()) {
      detach();
      return;
    }
    // Reported last, when there is a working view for the core to navigate.
    if (hooks_.page_crashed) hooks_.page_crashed();
  }

  // Closing the controller drops every handler the view registered with it.
  void detach() {
    // Does nothing harmful when run twice: once the pointers are empty, Close is skipped. The
    // message window is left alone, since remake runs from its procedure.
    if (controller_) (void)controller_->Close();
    view_.reset();
    controller_.reset();
  }

  Result<void> make_message_window() {
    // The class is registered once per process, by the first view, and later views reuse the
    // result, a failed one included.
    static const ATOM registered = [] {
      WNDCLASSW type{};
      type.lpfnWndProc = &EngineView::message_procedure;
      type.hInstance = ::GetModuleHandleW(nullptr);
      type.lpszClassName = kMessageClass;
      return ::RegisterClassW(&type);
    }();
    if (!registered) return fail("the web view's messages could not be received");
    // A child of HWND_MESSAGE is never shown and gets no broadcasts, but it does receive posted
    // messages.
    messages_ = ::CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (!messages_) return fail("the web view's messages could not be received");
    ::SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return {};
  }

  static LRESULT CALLBACK message_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kRemakeMessage) {
      // The pointer is stored after the window has been created, so it reads as null until then
      // and the message is dropped.
      if (auto* view = reinterpret_cast<EngineView*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
        try {
          view->remake();
        } catch (...) {  // the view stays closed; nothing leaves the window procedure
        }
      }
      return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
  }

  WebEngine& engine_;
  HWND parent_;
  WebViewHooks hooks_;
  // Already wrapped in the guard, so attach hands them to the engine as they are.
  std::vector<std::string> scripts_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  // The handlers are never removed one by one (closing the controller drops them all), so their
  // tokens are not kept.
  EventRegistrationToken token_{};
  RECT bounds_{};
  bool visible_ = true;
  std::optional<COREWEBVIEW2_COLOR> background_;
  // Lives from start to the destructor, across every remake.
  HWND messages_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<WebView>> WebView::create(WebEngine& engine, HWND parent,
                                                 const std::vector<std::string_view>& scripts,
                                                 WebViewHooks hooks) {
  auto view = std::make_unique<EngineView>(engine, parent, scripts, std::move(hooks));
  // On failure the unique pointer destroys the view, whose destructor closes whatever start had
  // already made.
  TRY(view->start());
  return std::unique_ptr<WebView>(std::move(view));
}

}  // namespace quellora::platform::win32
