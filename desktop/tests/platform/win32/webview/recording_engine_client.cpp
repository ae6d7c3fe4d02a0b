/*
 * Each operation looks up its export by name in the loaded module and calls it at once, so a
 * missing export surfaces as an exception from the call that needs it. Text is fetched in two
 * passes, one for the size and one for the characters. Calls that raise an event hand back the
 * export's int unchanged. The module handle is the only state kept on this side.
 */
#include "recording_engine_client.hpp"

#include <stdexcept>

#include "recording_control.hpp"

namespace quellora::testing {

// The flag limits the search to the program's own directory, leaving out the system directory and
// PATH.
RecordingEngineClient::RecordingEngineClient()
    : module_(
          ::LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR)) {
  if (!module_) throw std::runtime_error("no recording engine beside the test program");
}

// The handle is never null here, since a constructor that throws leaves no object to destroy.
// Copying is deleted, so each load is released once.
RecordingEngineClient::~RecordingEngineClient() { ::FreeLibrary(module_); }

// Function must be the pointer type that matches the export: the cast checks nothing.
template <class Function>
Function RecordingEngineClient::find(const char* name) const {
  auto* found = reinterpret_cast<void*>(::GetProcAddress(module_, name));
  if (!found) throw std::runtime_error(std::string("the recording engine has no ") + name);
  return reinterpret_cast<Function>(found);
}

namespace {
// The null call only yields the size; the second must find text of the same length, as its result
// is ignored.
std::string read_text(std::size_t (*read)(char*, std::size_t)) {
  std::string text(read(nullptr, 0), '\0');
  read(text.data(), text.size());
  return text;
}
}  // namespace

std::vector<std::string> RecordingEngineClient::log() const {
  const std::string text = read_text(find<RecordingLog>("recording_log"));
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text ended by a newline counts as a line: "a\nb\n" gives a and b, "a\nb" gives just a,
  // and empty text gives none.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

void RecordingEngineClient::clear() const { find<RecordingClear>("recording_clear")(); }

std::string RecordingEngineClient::script(int index) const {
  const auto read = find<RecordingScript>("recording_script");
  std::string text(read(index, nullptr, 0), '\0');
  read(index, text.data(), text.size());
  return text;
}

std::string RecordingEngineClient::response() const {
  return read_text(find<RecordingResponse>("recording_response"));
}

void RecordingEngineClient::set_runtime(bool present) const {
  find<RecordingSetRuntime>("recording_set_runtime")(present ? 1 : 0);
}

void RecordingEngineClient::fail_next(bool controller, long failure) const {
  find<RecordingFailNext>("recording_fail_next")(controller ? 1 : 0, failure);
}

std::string RecordingEngineClient::source() const {
  return read_text(find<RecordingSource>("recording_source"));
}

int RecordingEngineClient::pending_navigations() const {
  return find<RecordingPendingNavigations>("recording_pending_navigations")();
}

int RecordingEngineClient::navigation(std::wstring_view uri, bool user_initiated, bool redirected,
                                      bool frame) const {
  // A view need not end in a zero, so it is copied; the temporary lives until the call returns.
  return find<RaiseNavigation>("raise_navigation")(std::wstring(uri).c_str(), user_initiated,
                                                   redirected, frame);
}

int RecordingEngineClient::new_window(std::wstring_view uri, bool user_initiated) const {
  return find<RaiseNewWindow>("raise_new_window")(std::wstring(uri).c_str(), user_initiated);
}

int RecordingEngineClient::download(std::wstring_view uri) const {
  return find<RaiseDownload>("raise_download")(std::wstring(uri).c_str());
}

int RecordingEngineClient::resource(std::wstring_view method, std::wstring_view uri,
                                    std::wstring_view headers, std::string_view body) const {
  // The body goes with its length, so it may hold zero bytes.
  return find<RaiseResource>("raise_resource")(
      std::wstring(method).c_str(), std::wstring(uri).c_str(), std::wstring(headers).c_str(),
      body.data(), body.size());
}

int RecordingEngineClient::process_failed(int kind) const {
  return find<RaiseProcessFailed>("raise_process_failed")(kind);
}

int RecordingEngineClient::key(int kind, unsigned virtual_key) const {
  return find<RaiseKey>("raise_key")(kind, virtual_key);
}

void run_pending_messages() {
  MSG message;
  // PeekMessageW returns at once when the queue is empty, and messages posted during a dispatch
  // are run too.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace quellora::testing
