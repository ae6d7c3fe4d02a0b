// The recording engine: a WebView2Loader.dll of our own that stands in for the WebView2
// runtime where it cannot run (under Wine). It exports the loader's documented entry points
// and hands out recording implementations of the interfaces the backend uses; see
// recording_control.hpp for what a test reaches.

#include <objbase.h>
#include <shlwapi.h>
#include <windows.h>

#include <WebView2.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/webview/com_object.hpp"
#include "platform/win32/webview/com_ptr.hpp"
#include "recording_control.hpp"
#include "webview2_unimplemented.hpp"

namespace {

using quellora::platform::win32::ComObjectOn;
using quellora::platform::win32::ComPtr;
using quellora::platform::win32::make_com;

// The first conversion call has no output buffer and only measures, the second fills a string of
// that size. The length is passed explicitly, so no terminator is counted: one wide character such
// as é gives a string of two bytes. Empty text returns early because the Windows call fails on a
// length of zero.
std::string utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}
// A null pointer counts as empty text, so an optional argument the backend leaves out can go into
// a log line as it is: a null browser folder is logged as "browser=" with nothing after it.
std::string utf8(LPCWSTR wide) { return wide ? utf8(std::wstring_view(wide)) : std::string(); }

// The copy comes from the COM task allocator because the receiver of an out string frees it with
// CoTaskMemFree. The view need not end in a null, so the terminator is written here: "abc"
// allocates four characters, copies three and puts the null at index 3.
LPWSTR task_copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

// The shared body of the text getters. The pointer is checked before anything is allocated, and
// the caller owns the copy; a second call of the same getter makes a second copy.
HRESULT put_text(std::wstring_view text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = task_copy(text);
  return S_OK;
}

HRESULT put_bool(BOOL value, BOOL* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

// Everything the engine saw, and what the backend registered with it.
struct Recording {
  // Lines are kept without their line ends; recording_log adds them when it builds its text.
  std::vector<std::string> log;
  // The position here is both the index recording_script takes and the id the backend is given for
  // the script. recording_clear leaves the list alone, so the positions go on counting.
  std::vector<std::string> scripts;
  // Rewritten by each raise_resource that reaches a handler, and empty when that handler set no
  // response.
  std::string last_response;
  // Present from the start, so a whole program run over this engine finds a runtime without anyone
  // calling recording_set_runtime.
  bool runtime_present = true;
  // The top document's address, and the host's navigations not yet started.
  std::wstring source = L"about:blank";
  // Goes up in Navigate and down when the queued answer runs, just before the navigation handler
  // is called.
  int pending_navigations = 0;
  // What the next environment or controller is answered with instead of being made.
  HRESULT environment_failure = S_OK;
  // Like the environment's failure, it is used up by the next creation call, which puts S_OK back.
  HRESULT controller_failure = S_OK;
  // One slot for each event: a second registration replaces the first. A slot is null before the
  // backend registers and again after the controller's Close, and the raise functions answer -1
  // for it then.
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> frame_navigation;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> download;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> resource;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> key;
  // The sender handed to the handlers, set when a controller is made. Close does not reset these
  // two; the next controller replaces them.
  ComPtr<ICoreWebView2> view;
  ComPtr<ICoreWebView2Controller> controller;
};
// One state for the whole module, made at first use. Views, controllers and successive tests in
// one process share it, so what one test leaves here the next one finds unless it is cleared or
// replaced.
Recording& recording() {
  static Recording state;
  return state;
}
// Also appended, a line each, to the file QUELLORA_RECORDING_ENGINE_LOG names, for a test that
// runs the whole program over this engine and cannot call into it.
void record(std::string line) {
  // Read once, at the first recorded line: the environment variable must be set before that, and a
  // later change has no effect.
  static const std::wstring file = [] {
    wchar_t name[MAX_PATH];
    const DWORD length =
        ::GetEnvironmentVariableW(L"QUELLORA_RECORDING_ENGINE_LOG", name, MAX_PATH);
    // The call answers 0 when the variable is not set and the size it needs when the buffer is too
    // small. Either way the name stays empty and no file is written.
    return length > 0 && length < MAX_PATH ? std::wstring(name, length) : std::wstring();
  }();
  if (!file.empty()) {
    // Opened and closed again for each line, so the lines so far can be read while the program
    // runs or after it ends abruptly. Append access puts each write at the end, and OPEN_ALWAYS
    // keeps what an earlier run wrote. If the file cannot be opened, the line still goes to the
    // log in memory.
    const HANDLE out =
        ::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
      const std::string text = line + "\n";
      DWORD written = 0;
      ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      ::CloseHandle(out);
    }
  }
  // Moved from last, as the text for the file is built from the same string.
  recording().log.push_back(std::move(line));
}

// The engine's asynchronous answers, run from the calling thread's messages.
constexpr UINT kAnswerMessage = WM_APP + 7;
// Answers run in the order they were queued, one for each posted message.
std::deque<std::function<void()>>& answers() {
  static std::deque<std::function<void()>> queue;
  return queue;
}
LRESULT CALLBACK answer_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != kAnswerMessage) return ::DefWindowProcW(window, message, w, l);
  if (!answers().empty()) {
    // Taken off the queue before it runs: an answer calls the backend's handler, which may queue
    // more answers or dispatch messages itself. Were it still at the front then, a nested message
    // would find it a second time.
    auto answer = std::move(answers().front());
    answers().pop_front();
    answer();
  }
  return 0;
}
void answer_later(std::function<void()> answer) {
  // The window is made at the first call and belongs to that thread, so the answers run when that
  // thread dispatches its messages. The queue has no lock; calls are expected from the same
  // thread.
  static HWND window = [] {
    WNDCLASSW type{};
    type.lpfnWndProc = answer_procedure;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.lpszClassName = L"RecordingEngineAnswers";
    ::RegisterClassW(&type);
    return ::CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             type.hInstance, nullptr);
  }();
  // Queued before the message is posted, so that the message finds its answer. A thread that never
  // dispatches messages never sees its answers.
  answers().push_back(std::move(answer));
  ::PostMessageW(window, kAnswerMessage, 0, 0);
}

// The base of the classes below that stand for a single interface: each overrides just the methods
// it has to answer or record, and Unimplemented fills in the others.
template <class Interface>
using Recorded = ComObjectOn<Unimplemented<Interface>, Interface>;

// A navigation of the top document or a frame through the backend's handler: whether it was
// cancelled. A top-level one that goes ahead is the new page.
bool start_navigation(const std::wstring& uri, BOOL user, BOOL redirected, bool frame);

// Registers the handler in `slot` and hands out a token.
template <class Handler>
HRESULT keep(ComPtr<Handler>& slot, Handler* handler, EventRegistrationToken* token,
             std::string_view event) {
  // Both pointers are checked before the slot changes, so a refused registration leaves the
  // earlier handler in place and records nothing.
  if (!handler || !token) return E_POINTER;
  slot = ComPtr<Handler>::share(handler);
  // The counter belongs to the handler type, not to the event. Top-level and frame navigation use
  // the same type and share one, giving 1 and 2 if registered in turn, while the first download
  // handler gets 1 again.
  static INT64 next = 1;
  token->value = next++;
  record("add " + std::string(event));
  return S_OK;
}

// Gives the filter lines a word for the catch-all context and the plain enum number for another
// one.
std::string context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  return context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ? "all" : std::to_string(context);
}

// Keeps no value: a setting is visible in the log alone, as "settings.zoom_control 0" when it is
// switched off.
class Settings final : public Recorded<ICoreWebView2Settings> {
 public:
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) override {
    record("settings.zoom_control " + std::to_string(enabled));
    return S_OK;
  }
};

// The view has no fields of its own. Its address, scripts and handlers live in the shared
// recording, where the raise functions reach them; a second view would therefore write to the same
// slots as the first.
class View final
    : public ComObjectOn<Unimplemented<ICoreWebView2_22>, ICoreWebView2, ICoreWebView2_2,
                         ICoreWebView2_3, ICoreWebView2_4, ICoreWebView2_22> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    // A new object at each call, whose one reference passes to the caller through release.
    if (!out) return E_POINTER;
    *out = make_com<Settings>().release();
    return S_OK;
  }
  // Right after Navigate this is still the old address; it changes once the queued navigation has
  // run and was not cancelled.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    return put_text(recording().source, uri);
  }
  // As the engine does: the navigation starts after the call returns, through the handler.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (!uri) return E_INVALIDARG;
    record("navigate " + utf8(uri));
    ++recording().pending_navigations;
    // The address is copied into the answer, as the caller's pointer need not outlive this call.
    answer_later([address = std::wstring(uri)] {
      --recording().pending_navigations;
      // The host's own navigation reaches the handler as neither started by the user nor
      // redirected, and as one of the top document.
      start_navigation(address, FALSE, FALSE, false);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    if (!script) return E_INVALIDARG;
    // Taken before the script is added, so it is the new script's own position: the first is
    // logged as "script.add 0" and its handler is given the id "0".
    const std::size_t index = recording().scripts.size();
    recording().scripts.push_back(utf8(script));
    record("script.add " + std::to_string(index));
    auto owned =
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
    // The answer holds the handler until it runs. The handler is optional; without one the message
    // still comes and does nothing.
    answer_later([owned, index] {
      if (owned) owned->Invoke(S_OK, std::to_wstring(index).c_str());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    if (!script) return E_INVALIDARG;
    // The script is logged, not run, so its result is the JSON text null whatever the script says.
    record("execute_script " + utf8(script));
    auto owned = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
    answer_later([owned] {
      if (owned) owned->Invoke(S_OK, L"null");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record("post_web_message " + utf8(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    // Filters are logged and not applied: raise_resource calls the handler for an address even if
    // no filter covers it. A test of the filters has to read these lines.
    record("filter " + utf8(uri) + " " + context_name(context));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) override {
    // The added "sources=" part also tells in the log which of the two filter calls the backend
    // used.
    record("filter " + utf8(uri) + " " + context_name(context) + " sources=" +
           (sources == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL
                ? "all"
                : std::to_string(sources)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override {
    return keep(recording().navigation, handler, token, "NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE
  add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                              EventRegistrationToken* token) override {
    // The same handler type as for the top document but a slot of its own, so the backend may
    // register one handler for both or two different ones; start_navigation chooses between the
    // slots.
    return keep(recording().frame_navigation, handler, token, "FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    return keep(recording().new_window, handler, token, "NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
    return keep(recording().download, handler, token, "DownloadStarting");
  }
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return keep(recording().resource, handler, token, "WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    return keep(recording().process_failed, handler, token, "ProcessFailed");
  }
};

// Holds the view and hands it out. Visibility can be read back; bounds, focus and background are
// logged only.
class Controller final : public ComObjectOn<Unimplemented<ICoreWebView2Controller2>,
                                            ICoreWebView2Controller, ICoreWebView2Controller2> {
 public:
  explicit Controller(ComPtr<ICoreWebView2> view) : view_(std::move(view)) {}
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
    return put_bool(visible_, visible);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    visible_ = visible;
    record("controller.visible " + std::to_string(visible));
    return S_OK;
  }
  // Logged as edges in the order left, top, right, bottom, not as a width and height: a rectangle
  // from 10,20 to 110,70 gives "controller.bounds 10,20,110,70".
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    record("controller.bounds " + std::to_string(bounds.left) + "," + std::to_string(bounds.top) +
           "," + std::to_string(bounds.right) + "," + std::to_string(bounds.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    record("controller.focus " + std::to_string(reason));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                            EventRegistrationToken* token) override {
    return keep(recording().key, handler, token, "AcceleratorKeyPressed");
  }
  // A closed controller raises nothing more: the engine lets go of every handler.
  HRESULT STDMETHODCALLTYPE Close() override {
    record("controller.close");
    // The log, the scripts, the address and the queued answers stay as they are. A navigation
    // queued before Close still runs afterwards, without a handler to cancel it.
    auto& state = recording();
    state.navigation.reset();
    state.frame_navigation.reset();
    state.new_window.reset();
    state.download.reset();
    state.resource.reset();
    state.process_failed.reset();
    state.key.reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    // The temporary copy takes a reference of its own and release passes that one to the caller,
    // so the controller keeps its view.
    if (!view) return E_POINTER;
    *view = ComPtr<ICoreWebView2>(view_).release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
    // Logged as red, green, blue, alpha, while the structure itself begins with alpha: red 16,
    // green 32, blue 48 at full opacity gives "controller.background 16,32,48,255".
    record("controller.background " + std::to_string(colour.R) + "," + std::to_string(colour.G) +
           "," + std::to_string(colour.B) + "," + std::to_string(colour.A));
    return S_OK;
  }

 private:
  ComPtr<ICoreWebView2> view_;
  BOOL visible_ = TRUE;
};

class Response final : public Recorded<ICoreWebView2WebResourceResponse> {
 public:
  Response(ComPtr<IStream> content, int status, std::wstring reason, std::wstring headers)
      : content_(std::move(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  // What the page would receive: status, reason, the header lines and the body.
  std::string text() const {
    // Status 200, reason OK, one header and the body [] give "200 OK", the header line and "[]",
    // each on its own line. The header text is not changed, so line breaks within it show up as
    // the backend wrote them.
    std::string out = std::to_string(status_) + " " + utf8(reason_) + "\n" + utf8(headers_) + "\n";
    if (content_) {
      const LARGE_INTEGER start{};
      // The stream may have been left at its end by whoever filled it; without the seek the body
      // could come out empty.
      content_->Seek(start, STREAM_SEEK_SET, nullptr);
      char buffer[4096];
      ULONG read = 0;
      // Reading at the end of a stream may still count as success, so the byte count is what ends
      // the loop. Each piece is appended by its length, which keeps zero bytes in a body such as
      // an image.
      while (SUCCEEDED(content_->Read(buffer, sizeof buffer, &read)) && read > 0)
        out.append(buffer, read);
    }
    return out;
  }
  int status() const { return status_; }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring headers_;
};

class Environment final : public Recorded<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (!handler) return E_POINTER;
    // Whether the parent is a live window is logged, not enforced: the controller is made in
    // either case.
    record(std::string("controller.create ") + (::IsWindow(parent) ? "window" : "no window"));
    auto owned = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    // Taken at the call and not when the answer runs, so a failure set by a test hits the very
    // next creation, and one set while this answer waits is kept for the call after it.
    const HRESULT failure = std::exchange(recording().controller_failure, S_OK);
    answer_later([owned, failure] {
      if (FAILED(failure)) {
        owned->Invoke(failure, nullptr);
        return;
      }
      // The state is complete before the handler is called, as the handler may register events or
      // navigate at once. The address goes back to about:blank because the recording may still
      // hold that of an earlier view.
      ComPtr<ICoreWebView2> view = make_com<View>();
      recording().source = L"about:blank";
      ComPtr<ICoreWebView2Controller> controller = make_com<Controller>(view);
      recording().view = view;
      recording().controller = controller;
      owned->Invoke(S_OK, controller.get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    // The response keeps its own copies of the texts, with null taken as empty, and a reference to
    // the stream. The stream is not read until raise_resource asks for the text.
    if (!out) return E_POINTER;
    *out = make_com<Response>(ComPtr<IStream>::share(content), status, reason ? reason : L"",
                              headers ? headers : L"")
               .release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    return put_text(L"0.0.0.0 recording", version);
  }
};

// Carries the event to the handler and its decision back: start_navigation reads cancel() after
// Invoke, and a handler that sets nothing lets the navigation go ahead.
class NavigationArgs final : public Recorded<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationArgs(std::wstring uri, BOOL user, BOOL redirected)
      : uri_(std::move(uri)), user_(user), redirected_(redirected) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return put_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    return put_bool(user_, user);
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override {
    return put_bool(redirected_, redirected);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return put_bool(cancel_, cancel); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  BOOL cancel() const { return cancel_; }

 private:
  std::wstring uri_;
  BOOL user_, redirected_, cancel_ = FALSE;
};

// Works as the navigation arguments do, with Handled as the decision. A window offered through
// put_NewWindow is just logged, so a test can tell that the backend offered one; nothing is
// opened.
class NewWindowArgs final : public Recorded<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::wstring uri, BOOL user) : uri_(std::move(uri)), user_(user) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return put_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    return put_bool(user_, user);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    return put_bool(handled_, handled);
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    record("new_window.put_NewWindow");
    return S_OK;
  }
  BOOL handled() const { return handled_; }

 private:
  std::wstring uri_;
  BOOL user_, handled_ = FALSE;
};

// Cancel and Handled are separate flags, both off at first. raise_download answers Cancel alone,
// so setting Handled does not show in its result.
class DownloadArgs final : public Recorded<ICoreWebView2DownloadStartingEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return put_bool(cancel_, cancel); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    return put_bool(handled_, handled);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  BOOL cancel() const { return cancel_; }

 private:
  BOOL cancel_ = FALSE, handled_ = FALSE;
};

class RequestHeaders final : public Recorded<ICoreWebView2HttpRequestHeaders> {
 public:
  // For "Origin: null" and a line end, the break is found at 12 and the colon at 6, so the name is
  // "Origin" and the value, from 8 on, is "null". Removing 14 characters then leaves nothing and
  // the loop ends.
  explicit RequestHeaders(std::wstring_view lines) {
    while (!lines.empty()) {
      const auto end = lines.find(L"\r\n");
      const std::wstring_view line = lines.substr(0, end);
      // Split at the first colon and space, so a value may contain that pair again. A line without
      // it is left out.
      if (const auto colon = line.find(L": "); colon != std::wstring_view::npos)
        headers_.emplace_back(std::wstring(line.substr(0, colon)),
                              std::wstring(line.substr(colon + 2)));
      // The last line may lack its line end. The loop has to stop here, since adding 2 to npos
      // would wrap round to 1 and the rest would be parsed again.
      if (end == std::wstring_view::npos) break;
      lines.remove_prefix(end + 2);
    }
  }
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    if (!name || !value) return E_POINTER;
    *value = nullptr;
    // Names compare without regard to case, and the first match wins when a header is repeated. An
    // absent header is an error with a null value here, whereas Contains reports it as FALSE with
    // success.
    for (const auto& [key, text] : headers_)
      if (::lstrcmpiW(key.c_str(), name) == 0) return put_text(text, value);
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    if (!name || !value) return E_POINTER;
    *value = FALSE;
    for (const auto& header : headers_)
      if (::lstrcmpiW(header.first.c_str(), name) == 0) *value = TRUE;
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> headers_;
};

// Holds copies of what the test passed, since the test's pointers belong to another module. The
// memory stream copies the body too, so the string it was built from may go.
class Request final : public Recorded<ICoreWebView2WebResourceRequest> {
 public:
  Request(std::wstring method, std::wstring uri, std::wstring headers, std::string body)
      : method_(std::move(method)),
        uri_(std::move(uri)),
        headers_(make_com<RequestHeaders>(headers)) {
    // A request without a body has no content stream, as a GET has none.
    if (!body.empty())
      content_ = ComPtr<IStream>::adopt(::SHCreateMemStream(
          reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return put_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    return put_text(method_, method);
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    // The same stream at each call, not a new one: its read position is shared, and a second
    // reader goes on where the first stopped.
    if (!content) return E_POINTER;
    *content = ComPtr<IStream>(content_).release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    if (!headers) return E_POINTER;
    *headers = ComPtr<ICoreWebView2HttpRequestHeaders>(headers_).release();
    return S_OK;
  }

 private:
  std::wstring method_, uri_;
  ComPtr<ICoreWebView2HttpRequestHeaders> headers_;
  ComPtr<IStream> content_;
};

// Links the request to the answer: the handler reads the one and sets the other, and
// raise_resource looks at the response once the handler has returned.
class ResourceArgs final : public Recorded<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceArgs(ComPtr<ICoreWebView2WebResourceRequest> request)
      : request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    if (!request) return E_POINTER;
    *request = ComPtr<ICoreWebView2WebResourceRequest>(request_).release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    // Only the engine's own responses are accepted, as the engine accepts only those it made.
    response_ = ComPtr<Response>::share(static_cast<Response*>(response));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    // Every request claims to be a fetch, a page or an image too, so the backend's behaviour by
    // context cannot be told apart here.
    if (!context) return E_POINTER;
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
    return S_OK;
  }
  // Null until the handler sets a response. The object belongs to these arguments, so the pointer
  // is good for as long as they live.
  const Response* response() const { return response_.get(); }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<Response> response_;
};

// The kind is passed on unchecked, so a test can also send a number the enum does not name.
class ProcessFailedArgs final : public Recorded<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// handled() is read after the handler returns and becomes the answer of raise_key; a key the
// handler leaves alone counts as not handled.
class KeyArgs final : public Recorded<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  KeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key)
      : kind_(kind), virtual_key_(virtual_key) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) override {
    if (!virtual_key) return E_POINTER;
    *virtual_key = virtual_key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    return put_bool(handled_, handled);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  BOOL handled() const { return handled_; }

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT virtual_key_;
  BOOL handled_ = FALSE;
};

// The scheme registrations the backend asked for, one text.
std::string schemes_of(ICoreWebView2EnvironmentOptions* options) {
  // The schemes sit on a later interface than the plain options. Options without that interface
  // are logged as "none", and a refused query as "failed", so the two can be told apart from an
  // empty list.
  auto with_schemes = ComPtr<ICoreWebView2EnvironmentOptions>::share(options)
                          .query<ICoreWebView2EnvironmentOptions4>();
  if (!with_schemes) return "none";
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  if (FAILED(with_schemes->GetCustomSchemeRegistrations(&count, &registrations))) return "failed";
  std::string out;
  for (UINT32 i = 0; i < count; ++i) {
    // Each registration comes with a reference that is now ours, and adopt lets it go at the end
    // of the round. The array, the names and the origins are task memory and are freed separately.
    auto registration = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(registrations[i]);
    LPWSTR name = nullptr;
    BOOL secure = FALSE, authority = FALSE;
    registration->get_SchemeName(&name);
    registration->get_TreatAsSecure(&secure);
    registration->get_HasAuthorityComponent(&authority);
    UINT32 origins = 0;
    LPWSTR* allowed = nullptr;
    registration->GetAllowedOrigins(&origins, &allowed);
    if (!out.empty()) out += " ";
    // A secure scheme "app" with an authority and the origins "a" and "b" reads
    // "app,secure,authority,origins=a|b". Without origins the text stops after the equals sign;
    // several schemes are parted by a space.
    out += utf8(name) + (secure ? ",secure" : "") + (authority ? ",authority" : "") + ",origins=";
    for (UINT32 j = 0; j < origins; ++j) {
      out += (j ? "|" : "") + utf8(allowed[j]);
      ::CoTaskMemFree(allowed[j]);
    }
    ::CoTaskMemFree(allowed);
    ::CoTaskMemFree(name);
  }
  ::CoTaskMemFree(registrations);
  return out;
}

bool start_navigation(const std::wstring& uri, BOOL user, BOOL redirected, bool frame) {
  const auto& handler = frame ? recording().frame_navigation : recording().navigation;
  auto args = make_com<NavigationArgs>(uri, user, redirected);
  // Without a handler nothing can cancel, and the navigation goes ahead. Both ways in come through
  // here: the queued answer of Navigate and raise_navigation.
  if (handler) handler->Invoke(recording().view.get(), args.get());
  if (args->cancel()) return true;
  // Reached only if the navigation was not cancelled. A frame's navigation leaves the top
  // document's address as it was.
  if (!frame) recording().source = uri;
  return false;
}

// Answers the whole length however much was copied, so a caller may first pass no buffer to learn
// the size. Ten bytes into a buffer of four copies four and answers 10. No terminator is written.
std::size_t copy_out(const std::string& text, char* out, std::size_t size) {
  if (out && size) std::memcpy(out, text.data(), std::min(size, text.size()));
  return text.size();
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  // The backend's probe for a runtime: with none the version stays null and the error is the one
  // for a file not found.
  if (!recording().runtime_present) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *version = task_copy(L"0.0.0.0 recording");
  return S_OK;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  // Without a runtime the call itself fails: nothing is logged and the handler is never called. A
  // failure set by recording_fail_next is different, as the call succeeds and the handler gets the
  // error later.
  if (!recording().runtime_present) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  LPWSTR target = nullptr;
  if (options) options->get_TargetCompatibleBrowserVersion(&target);
  // Logged before any failure is considered, so the line appears for a creation that is going to
  // fail too.
  record("environment.create browser=" + utf8(browser_folder) + " data=" + utf8(user_data_folder) +
         " target=" + utf8(target) + " schemes=" + schemes_of(options));
  ::CoTaskMemFree(target);
  auto owned = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  const HRESULT failure = std::exchange(recording().environment_failure, S_OK);
  answer_later([owned, failure] {
    if (FAILED(failure)) {
      owned->Invoke(failure, nullptr);
      return;
    }
    // The answer's own reference ends with it; the environment lives on only if the handler took
    // one.
    ComPtr<ICoreWebView2Environment> environment = make_com<Environment>();
    owned->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

__declspec(dllexport) std::size_t recording_log(char* out, std::size_t size) {
  std::string text;
  for (const auto& line : recording().log) text += line + "\n";
  return copy_out(text, out, size);
}

// Clears the log and the last response, nothing else. Handlers, scripts, address and runtime flag
// stay, and so does the log file: after two scripts the next is still "script.add 2".
__declspec(dllexport) void recording_clear() {
  recording().log.clear();
  recording().last_response.clear();
}

__declspec(dllexport) std::size_t recording_script(int index, char* out, std::size_t size) {
  const auto& scripts = recording().scripts;
  // An index out of range answers 0, the same as an empty script would.
  if (index < 0 || static_cast<std::size_t>(index) >= scripts.size()) return 0;
  return copy_out(scripts[static_cast<std::size_t>(index)], out, size);
}

__declspec(dllexport) std::size_t recording_response(char* out, std::size_t size) {
  return copy_out(recording().last_response, out, size);
}

// Holds for one creation. Passing S_OK takes back a failure that has not been used yet.
__declspec(dllexport) void recording_fail_next(int controller, HRESULT failure) {
  (controller ? recording().controller_failure : recording().environment_failure) = failure;
}

// Stays until it is set again, unlike a failure set for the next call. Environments already made
// are not affected.
__declspec(dllexport) void recording_set_runtime(int present) {
  recording().runtime_present = present != 0;
}

__declspec(dllexport) int raise_navigation(const wchar_t* uri, int user, int redirected,
                                           int frame) {
  const auto& handler = frame ? recording().frame_navigation : recording().navigation;
  // Checked here because start_navigation takes a missing handler as consent; the test is to see
  // -1 instead, and the address must not move.
  if (!handler || !uri) return -1;
  return start_navigation(uri, user ? TRUE : FALSE, redirected ? TRUE : FALSE, frame != 0) ? 1 : 0;
}

__declspec(dllexport) std::size_t recording_source(char* out, std::size_t size) {
  return copy_out(utf8(recording().source), out, size);
}

// A test can dispatch messages until this is 0; each navigation waiting in the queue counts once.
__declspec(dllexport) int recording_pending_navigations() {
  return recording().pending_navigations;
}

__declspec(dllexport) int raise_new_window(const wchar_t* uri, int user) {
  if (!recording().new_window || !uri) return -1;
  auto args = make_com<NewWindowArgs>(uri, user ? TRUE : FALSE);
  // The handler runs within this call, so its decision can be read on the next line. The other
  // raise functions work in the same way.
  recording().new_window->Invoke(recording().view.get(), args.get());
  return args->handled() ? 1 : 0;
}

__declspec(dllexport) int raise_download(const wchar_t*) {
  if (!recording().download) return -1;
  auto args = make_com<DownloadArgs>();
  recording().download->Invoke(recording().view.get(), args.get());
  return args->cancel() ? 1 : 0;
}

__declspec(dllexport) int raise_resource(const wchar_t* method, const wchar_t* uri,
                                         const wchar_t* headers, const char* body,
                                         std::size_t body_size) {
  if (!recording().resource || !method || !uri) return -1;
  // The body is taken by its size, so it may contain zero bytes. A null body counts as empty
  // whatever size is given, and the request then has no content stream.
  auto request = make_com<Request>(method, uri, headers ? headers : L"",
                                   std::string(body ? body : "", body ? body_size : 0));
  auto args = make_com<ResourceArgs>(ComPtr<ICoreWebView2WebResourceRequest>(request));
  recording().resource->Invoke(recording().view.get(), args.get());
  // The response has to be set before the handler returns; one set later is not seen.
  const Response* response = args->response();
  // Overwritten even when there is no response, so a test does not read the text of an earlier
  // request by mistake.
  recording().last_response = response ? response->text() : std::string();
  return response ? response->status() : 0;
}

__declspec(dllexport) int raise_process_failed(int kind) {
  if (!recording().process_failed) return -1;
  auto args = make_com<ProcessFailedArgs>(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind));
  recording().process_failed->Invoke(recording().view.get(), args.get());
  // The handler has no decision to give back here, so 0 says just that one was registered and has
  // run.
  return 0;
}

__declspec(dllexport) int raise_key(int kind, unsigned virtual_key) {
  if (!recording().key) return -1;
  auto args = make_com<KeyArgs>(static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(kind), virtual_key);
  // The sender is the controller and not the view, since this event is registered on the
  // controller.
  recording().key->Invoke(recording().controller.get(), args.get());
  return args->handled() ? 1 : 0;
}
}
