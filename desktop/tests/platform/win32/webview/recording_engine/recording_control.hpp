#pragma once
// What a test reaches in the recording engine, the stand-in WebView2Loader.dll: beside the
// loader's own entry points it exports these plain functions, so the test (another module with
// its own C++ runtime) drives it with nothing but numbers and texts. Each is looked up by its
// name with GetProcAddress; the types below are theirs.
//
// The engine records every call the backend makes of it, one line each, in order (read with
// recording_log; a program run whole over it writes them to the file named by the environment's
// QUELLORA_RECORDING_ENGINE_LOG too). An event raised by a test runs the handler the backend
// registered, at once, on the calling thread, and answers what the handler set (-1: no handler is
// registered). The engine's own asynchronous answers (an environment, a controller, a script added)
// come through the calling thread's messages, as the real engine's do.

#include <cstddef>

extern "C" {
// The call log, lines ending in '\n', UTF-8; copies at most `size` bytes and answers the whole
// length.
using RecordingLog = std::size_t (*)(char* out, std::size_t size);
using RecordingClear = void (*)();
// The n-th script the backend added to run at document creation (from 0), as recording_log.
using RecordingScript = std::size_t (*)(int index, char* out, std::size_t size);
// The last response the backend set for a resource request: "STATUS REASON\n", the header
// lines as given, "\n", then the body.
using RecordingResponse = std::size_t (*)(char* out, std::size_t size);
// The top document's address (UTF-8), and how many of the view's own navigations have not
// started yet (each starts from the thread's messages, through the navigation handler).
using RecordingSource = std::size_t (*)(char* out, std::size_t size);
using RecordingPendingNavigations = int (*)();
// The next environment (controller = 0) or controller (1) is not made: its completion handler
// is answered with `failure`.
using RecordingFailNext = void (*)(int controller, long failure);
// 0: the machine has no runtime (the loader answers as the real one then); 1: it has one.
using RecordingSetRuntime = void (*)(int present);

// Navigation of the top document (frame = 0) or a frame (1). Answers Cancel; a top-level one
// that goes ahead makes its address the top document's.
using RaiseNavigation = int (*)(const wchar_t* uri, int user_initiated, int redirected, int frame);
// Answers Handled.
using RaiseNewWindow = int (*)(const wchar_t* uri, int user_initiated);
// Answers Cancel.
using RaiseDownload = int (*)(const wchar_t* uri);
// `headers`: "Name: value" lines ending in "\r\n"; answers the response's status (0: none set).
using RaiseResource = int (*)(const wchar_t* method, const wchar_t* uri, const wchar_t* headers,
                              const char* body, std::size_t body_size);
// A COREWEBVIEW2_PROCESS_FAILED_KIND.
using RaiseProcessFailed = int (*)(int kind);
// A COREWEBVIEW2_KEY_EVENT_KIND and a virtual key; answers Handled.
using RaiseKey = int (*)(int kind, unsigned virtual_key);
}
