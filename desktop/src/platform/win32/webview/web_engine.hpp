#pragma once
// The process's one web engine: the loader it came from and the environment (the browser
// process and the user data folder) every view is made in. `start_web_engine`
// (web_view.hpp) makes it.

#include <filesystem>

#include <WebView2.h>
#include "base/error.hpp"
#include "platform/win32/webview/com_ptr.hpp"
#include "platform/win32/webview/engine_loader.hpp"
#include "platform/win32/webview/web_view.hpp"

namespace quellora::platform::win32 {

class WebEngine {
 public:
  WebEngine(EngineLoader loader, std::filesystem::path user_data_folder)
      : loader_(std::move(loader)), user_data_folder_(std::move(user_data_folder)) {}
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;
  ~WebEngine();

  // A new environment in place of the one there is (after its browser process ended).
  Result<void> restart();
  ICoreWebView2Environment& environment() const { return *environment_.get(); }
  const EngineLoader& loader() const { return loader_; }

 private:
  EngineLoader loader_;  // outlives the environment, which runs its code
  std::filesystem::path user_data_folder_;
  ComPtr<ICoreWebView2Environment> environment_;
  bool com_started_ = false;
  friend Result<std::shared_ptr<WebEngine>> start_web_engine(const std::filesystem::path&);
};

}  // namespace quellora::platform::win32
