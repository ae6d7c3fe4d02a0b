#pragma once
// WebView2Loader.dll, the SDK's one entry to the engine, loaded at run time (its static
// library does not link with GCC) and only from the program's own folder: a DLL of that name
// planted in the working folder or on PATH is never the one loaded.

#include <windows.h>

#include <filesystem>
#include <memory>

#include <WebView2.h>
#include "base/error.hpp"

namespace quellora::platform::win32 {

inline constexpr wchar_t kEngineLoaderName[] = L"WebView2Loader.dll";

struct EngineLoader {
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(
      PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
  using BrowserVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

  struct Free {
    void operator()(HMODULE module) const { ::FreeLibrary(module); }
  };
  std::unique_ptr<std::remove_pointer_t<HMODULE>, Free> module;
  CreateEnvironment create_environment = nullptr;
  BrowserVersion browser_version = nullptr;

  // Where the loaded file lies.
  std::filesystem::path path() const;
};

// Makes the program folder, System32 and the folders added on purpose the only places any
// later library load of the process searches, then loads the loader from the program folder.
Result<EngineLoader> load_engine_loader();

}  // namespace quellora::platform::win32
