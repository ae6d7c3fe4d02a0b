#include "platform/win32/update/msi_installer.hpp"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/os/windows/wide_text.hpp"

namespace quellora::platform::win32 {

namespace {

std::wstring system_msiexec() {
  std::wstring folder(MAX_PATH, L'\0');
  const UINT size = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (size == 0 || size >= folder.size()) return {};
  folder.resize(size);
  return folder + L"\\msiexec.exe";
}

// Lets exactly one handle of this process be inherited by the next one it starts.
class InheritedHandle {
 public:
  explicit InheritedHandle(HANDLE handle) : handle_(handle) {
    ok_ = ::SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
  }
  ~InheritedHandle() {
    if (ok_) ::SetHandleInformation(handle_, HANDLE_FLAG_INHERIT, 0);
  }
  InheritedHandle(const InheritedHandle&) = delete;
  InheritedHandle& operator=(const InheritedHandle&) = delete;
  explicit operator bool() const { return ok_; }

 private:
  HANDLE handle_;
  bool ok_ = false;
};

// The attribute list that names the one handle to inherit: no other inheritable handle of
// this process (from another thread's work) goes to msiexec.
class HandleList {
 public:
  explicit HandleList(HANDLE* handle) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handle,
                                     sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~HandleList() {
    if (list_) ::DeleteProcThreadAttributeList(list_);
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<std::byte> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

class MsiInstaller : public update::PackageInstaller {
 public:
  explicit MsiInstaller(MsiSettings settings) : settings_(std::move(settings)) {
    if (settings_.msiexec.empty()) settings_.msiexec = system_msiexec();
  }

  Result<void> install(update::TempPackage& package, std::chrono::seconds,
                       std::stop_token stop) override {
    if (stop.stop_requested()) return fail("stopped");
    if (settings_.msiexec.empty()) return fail("Windows Installer is missing");

    HANDLE file = reinterpret_cast<HANDLE>(package.native_handle());
    const InheritedHandle inherited(file);
    HandleList handles(&file);
    if (!inherited || !handles.get()) return fail("the installer did not start");

    std::wstring line = L"\"" + settings_.msiexec + L"\" /i \"" + package.path().wstring() +
                        L"\" /" + windows::wide_of(settings_.mode);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = handles.get();
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(settings_.msiexec.c_str(), line.data(), nullptr, nullptr, TRUE,
                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                          &process))
      return fail("the installer did not start");
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    // msiexec holds the file now, and it must outlive this process: it is no longer ours to
    // remove.
    package.handed_over();
    if (settings_.end_process) {
      settings_.end_process();
      return {};
    }
    ::ExitProcess(0);
  }

 private:
  MsiSettings settings_;
};

}  // namespace

std::unique_ptr<update::PackageInstaller> msi_installer(MsiSettings settings) {
  return std::make_unique<MsiInstaller>(std::move(settings));
}

}  // namespace quellora::platform::win32
