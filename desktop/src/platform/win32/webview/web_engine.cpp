/*
 * Starts COM on the calling thread, loads the engine's loader and creates the environment through
 * it, then gives all of it back in the destructor. Creation is asynchronous underneath: the
 * handler fills a shared answer while run_messages_until pumps this thread, so callers see a plain
 * result. A restart runs the same creation again with the stored loader and folder.
 */
#include "platform/win32/webview/web_engine.hpp"

#include <objbase.h>

#include <memory>
#include <string>

#include "platform/win32/webview/com_handler.hpp"
#include "platform/win32/webview/engine_text.hpp"
#include "platform/win32/webview/environment_options.hpp"
#include "platform/win32/webview/message_wait.hpp"

namespace quellora::platform::win32 {
namespace {

bool no_runtime(HRESULT result) { return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

Result<ComPtr<ICoreWebView2Environment>> create_environment(
    const EngineLoader& loader, const std::filesystem::path& user_data_folder) {
  LPWSTR version = nullptr;
  const HRESULT asked = loader.browser_version(nullptr, &version);
  const bool found = SUCCEEDED(asked) && version && *version;
  (void)take_engine_text(version);
  // A call that succeeds but gives no version text counts as a missing runtime, just like a
  // file-not-found result; other failures keep their code in the error.
  if (!found && (SUCCEEDED(asked) || no_runtime(asked))) return fail(std::string(kNoRuntimeText));
  if (!found)
    return std::unexpected(hresult_error("the WebView2 runtime could not be found", asked));

  // Shared with the handler, which the engine may still call after a wait that ended early.
  struct Answer {
    bool given = false;
    HRESULT outcome = E_FAIL;
    ComPtr<ICoreWebView2Environment> environment;
  };
  const auto answer = std::make_shared<Answer>();
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [answer](HRESULT result, ICoreWebView2Environment* made) {
        *answer = {true, result, ComPtr<ICoreWebView2Environment>::share(made)};
        return S_OK;
      });
  const auto options = make_environment_options();
  const HRESULT started =
      loader.create_environment(nullptr, user_data_folder.c_str(), options.get(), handler.get());
  if (FAILED(started)) {
    if (no_runtime(started)) return fail(std::string(kNoRuntimeText));
    return std::unexpected(hresult_error("the web engine could not start", started));
  }
  TRY(run_messages_until([&] { return answer->given; }));
  if (no_runtime(answer->outcome)) return fail(std::string(kNoRuntimeText));
  TRY(check(answer->outcome, "the web engine could not start"));
  if (!answer->environment) return fail("the web engine could not start: it made no environment");
  return answer->environment;
}

}  // namespace

WebEngine::~WebEngine() {
  // Members are destroyed after this body, so the environment is released by hand here, while COM
  // is still running.
  environment_.reset();
  if (com_started_) ::CoUninitialize();
}

Result<void> WebEngine::restart() {
  // When creation fails, TRY returns first and the old environment pointer stays in place.
  environment_ = TRY(create_environment(loader_, user_data_folder_));
  return {};
}

Result<std::shared_ptr<WebEngine>> start_web_engine(const std::filesystem::path& user_data_folder) {
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return std::unexpected(hresult_error("COM could not start on this thread", com));
  auto loaded = load_engine_loader();
  // No engine object exists yet to balance CoInitializeEx, so this path does it itself.
  if (!loaded) {
    ::CoUninitialize();
    return std::unexpected(loaded.error());
  }
  auto engine = std::make_shared<WebEngine>(std::move(*loaded), user_data_folder);
  // Set before the environment is made: if that fails, the engine's destructor ends COM.
  engine->com_started_ = true;
  engine->environment_ = TRY(create_environment(engine->loader_, user_data_folder));
  return engine;
}

}  // namespace quellora::platform::win32
