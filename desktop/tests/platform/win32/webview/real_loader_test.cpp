// The SDK's own WebView2Loader.dll on a machine without the WebView2 runtime (Wine has none):
// the engine does not start, and the error names the runtime and where to get it. A copy of
// the recording engine, which would start, lies in the working folder and on PATH: it is never
// the one loaded.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/webview/web_engine.hpp"
#include "platform/win32/webview/web_view.hpp"
#include "support/temporary_folder.hpp"

namespace quellora::platform::win32 {
namespace {

std::filesystem::path program_folder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, length)).parent_path();
}

TEST(RealLoader, WithoutTheRuntimeTheEngineDoesNotStartAndAPlantedLoaderIsNeverLoaded) {
  const std::filesystem::path planted = program_folder() / "planted";
  ASSERT_TRUE(std::filesystem::exists(planted / "WebView2Loader.dll"));
  ASSERT_TRUE(::SetCurrentDirectoryW(planted.c_str()));
  const std::wstring path = planted.wstring() + L";" + _wgetenv(L"PATH");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", path.c_str()));

  // The planted recording engine would have started; a loader missing from the program's
  // folder would have been another error. Only the SDK's loader answers that there is no runtime.
  testing::TemporaryFolder folder;
  const auto started = start_web_engine(folder.data);
  ASSERT_FALSE(started) << "the planted recording engine was loaded";
  EXPECT_EQ(started.error().message, kNoRuntimeText);
}

}  // namespace
}  // namespace quellora::platform::win32
