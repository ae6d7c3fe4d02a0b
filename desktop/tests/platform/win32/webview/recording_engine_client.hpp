#pragma once
// The test's side of the recording engine (recording_engine/recording_control.hpp): the
// WebView2Loader.dll beside the test program, the same module the backend loads, reached
// through the functions it exports.

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace quellora::testing {

class RecordingEngineClient {
 public:
  RecordingEngineClient();
  RecordingEngineClient(const RecordingEngineClient&) = delete;
  RecordingEngineClient& operator=(const RecordingEngineClient&) = delete;
  ~RecordingEngineClient();

  std::vector<std::string> log() const;
  void clear() const;
  std::string script(int index) const;
  std::string response() const;
  void set_runtime(bool present) const;
  void fail_next(bool controller, long failure) const;
  std::string source() const;
  int pending_navigations() const;

  int navigation(std::wstring_view uri, bool user_initiated, bool redirected, bool frame) const;
  int new_window(std::wstring_view uri, bool user_initiated) const;
  int download(std::wstring_view uri) const;
  int resource(std::wstring_view method, std::wstring_view uri, std::wstring_view headers,
               std::string_view body) const;
  int process_failed(int kind) const;
  int key(int kind, unsigned virtual_key) const;

 private:
  template <class Function>
  Function find(const char* name) const;
  HMODULE module_;
};

// Runs this thread's messages until none is waiting: the engine's answers posted so far.
void run_pending_messages();

}  // namespace quellora::testing
