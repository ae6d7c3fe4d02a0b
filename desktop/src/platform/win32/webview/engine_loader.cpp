#include "platform/win32/webview/engine_loader.hpp"

#include "platform/os/error_text.hpp"
#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::win32 {

std::filesystem::path EngineLoader::path() const {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(module.get(), name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

Result<EngineLoader> load_engine_loader() {
  // Process-wide on purpose: no library of this process, ours or the engine's, is looked for in
  // the working folder or on PATH.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  EngineLoader loader;
  loader.module.reset(
      ::LoadLibraryExW(kEngineLoaderName, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR));
  if (!loader.module) {
    const DWORD code = ::GetLastError();
    return fail("WebView2Loader.dll could not be loaded from the program's folder: " +
                os::error_text(static_cast<int>(code)).message);
  }
  loader.create_environment =
      reinterpret_cast<EngineLoader::CreateEnvironment>(reinterpret_cast<void*>(
          ::GetProcAddress(loader.module.get(), "CreateCoreWebView2EnvironmentWithOptions")));
  loader.browser_version = reinterpret_cast<EngineLoader::BrowserVersion>(reinterpret_cast<void*>(
      ::GetProcAddress(loader.module.get(), "GetAvailableCoreWebView2BrowserVersionString")));
  if (!loader.create_environment || !loader.browser_version)
    return fail("WebView2Loader.dll in the program's folder is not the WebView2 loader");
  return loader;
}

}  // namespace quellora::platform::win32
