#include "platform/win32/update/win32_updater.hpp"

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/os/user_folders.hpp"

namespace quellora::platform::win32 {

namespace {

constexpr std::string_view kTarget = "windows";
constexpr std::string_view kArch = "x86_64";

Result<std::filesystem::path> local_app_data() {
  PWSTR path = nullptr;
  const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  std::filesystem::path folder = SUCCEEDED(found) && path ? std::filesystem::path(path) : "";
  ::CoTaskMemFree(path);
  if (folder.empty()) return fail("no local application data folder");
  return folder;
}

// The flow as the platform's updater service.
class FlowUpdater : public Updater {
 public:
  explicit FlowUpdater(update::UpdaterFlow flow) : flow_(std::move(flow)) {}

  Result<std::optional<FoundUpdate>> check() override {
    auto release = TRY(flow_.check());
    if (!release) return std::nullopt;
    return FoundUpdate{std::move(release->version), std::move(release->notes),
                       std::move(release->pub_date), std::move(release->url),
                       std::move(release->signature)};
  }

  Result<void> download_and_install(const FoundUpdate& found) override {
    return flow_.download_and_install(
        {found.version, found.notes, found.pub_date, found.url, found.signature});
  }

 private:
  update::UpdaterFlow flow_;
};

}  // namespace

Result<UpdaterSettings> updater_settings(const AppConfig& config,
                                         const std::filesystem::path& program) {
  if (config.updater.endpoints.empty()) return fail("no update endpoint");
  const auto key = TRY(update::parse_public_key(config.updater.public_key));
  if (program.empty()) return fail("the program's own file is unknown");
  const auto local = TRY(local_app_data());

  UpdaterSettings settings;
  auto& flow = settings.flow;
  flow.target = std::string(kTarget);
  flow.endpoint = update::fill_endpoint(config.updater.endpoints.front(), kTarget, kArch,
                                        config.identity.version);
  flow.key = key;
  flow.current_version = config.identity.version;
  flow.program = program;
  flow.package_folder = local / os::path_from_utf8(config.identity.identifier) / "updates";
  if (!config.updater.windows_install_mode.empty())
    settings.msi.mode = config.updater.windows_install_mode;
#if QUELLORA_TEST_COMMANDS
  // Test builds only: the stall and trickle tests need not wait minutes.
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_IO_TIMEOUT"))
    settings.io_timeout = std::chrono::seconds(std::max(1, std::atoi(seconds)));
  if (const char* seconds = std::getenv("QUELLORA_TEST_UPDATE_GRACE"))
    flow.limits.pace.grace = std::chrono::seconds(std::max(1, std::atoi(seconds)));
  if (const char* rate = std::getenv("QUELLORA_TEST_UPDATE_FLOOR_RATE"))
    flow.limits.pace.floor_rate = std::max(1LL, std::atoll(rate));
#endif
  return settings;
}

UpdaterPtr make_updater(UpdaterSettings settings, std::stop_token stop) {
  return std::make_unique<FlowUpdater>(
      update::UpdaterFlow(std::move(settings.flow), winhttp_client(settings.io_timeout),
                          msi_installer(std::move(settings.msi)), std::move(stop)));
}

}  // namespace quellora::platform::win32
