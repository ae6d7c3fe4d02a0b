#include "user_install.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/utf8.hpp"
#include "build_config.hpp"
#include "desktop_files.hpp"
#include "platform/os/user_folders.hpp"

namespace quellora::user_install {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = app::build::kPackageName;
constexpr std::string_view kProduct = app::build::kProductName;
// Characters that need no quoting, in a desktop entry's Exec or on a shell command line.
constexpr const char* kPlainPathCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+";
// The embedded icons and the hicolor sizes they stand for.
struct PngIcon {
  const char* asset;
  const char* size;
};
constexpr PngIcon kPngIcons[] = {
    {"icons/icon-32.png", "32x32"},
    {"icons/128x128.png", "128x128"},
    {"icons/128x128@2x.png", "256x256"},
};

std::string identifier() { return std::string(app::build::kIdentifier); }

fs::path desktop_entry_path(const Places& places) {
  return places.data / "applications" / (identifier() + ".desktop");
}
fs::path metainfo_path(const Places& places) {
  return places.data / "metainfo" / (identifier() + ".metainfo.xml");
}
fs::path icon_path(const Places& places, std::string_view size, std::string_view extension) {
  return places.data / "icons" / "hicolor" / size / "apps" /
         (identifier() + std::string(extension));
}

// Every file an install writes, the executable first.
std::vector<fs::path> installed_files(const Places& places) {
  std::vector<fs::path> files{places.bin / kProgram, desktop_entry_path(places),
                              metainfo_path(places), icon_path(places, "scalable", ".svg")};
  for (const PngIcon& icon : kPngIcons) files.push_back(icon_path(places, icon.size, ".png"));
  return files;
}

std::string describe(const std::error_code& error, const fs::path& path) {
  return "cannot write " + path.string() + ": " + error.message();
}

// An install in two steps, so that it happens whole or not at all: every file is first written
// beside its place (name.new), and only once all are written are they renamed over the old
// ones, the menu entry last. Whatever fails first is undone: the written files, the folders
// made for them, and the files that a rename had already put in place where none was before.
class Staging {
 public:
  Staging() = default;
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging() {
    if (!committed_) undo();
  }

  base::Result<void> write(const fs::path& path, std::string_view bytes, fs::perms mode) {
    TRY(make_folders(path.parent_path()));
    const fs::path temporary = path.string() + ".new";
    std::error_code ignored;
    files_.push_back({path, temporary, fs::exists(path, ignored)});
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) return base::fail("cannot write " + temporary.string());
    std::error_code error;
    fs::permissions(temporary, mode, error);
    if (error) return base::fail(describe(error, temporary));
    return {};
  }

  // Puts every written file in place, in the order written; a reader sees the old file or the
  // new one, never half of one.
  base::Result<void> commit() {
    for (File& file : files_) {
      std::error_code error;
      fs::rename(file.temporary, file.path, error);
      if (error) return base::fail(describe(error, file.path));
      file.placed = true;
    }
    committed_ = true;
    return {};
  }

 private:
  struct File {
    fs::path path;
    fs::path temporary;
    bool existed;
    bool placed = false;
  };

  base::Result<void> make_folders(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> missing;
    for (fs::path f = folder; !f.empty() && !fs::exists(f, error) && f != f.parent_path();
         f = f.parent_path())
      missing.push_back(f);
    fs::create_directories(folder, error);
    // The outermost first, so that undoing in reverse removes the innermost first.
    folders_.insert(folders_.end(), missing.rbegin(), missing.rend());
    if (error) return base::fail(describe(error, folder));
    return {};
  }

  void undo() {
    std::error_code ignored;
    for (const File& file : files_) {
      fs::remove(file.temporary, ignored);
      if (file.placed && !file.existed) fs::remove(file.path, ignored);
    }
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) fs::remove(*it, ignored);
  }

  std::vector<File> files_;
  std::vector<fs::path> folders_;
  bool committed_ = false;
};

base::Result<std::string> read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::fail("cannot read " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  if (file.bad()) return base::fail("cannot read " + path.string());
  return bytes;
}

// The Exec value for a program path: as it is when it needs no quoting, else quoted with the
// desktop entry's escapes: inside quotes \ " ` $ take a backslash, and since the file's string
// escapes are undone first, every one of those backslashes is written twice.
std::string exec_value(const fs::path& program) {
  const std::string text = program.string();
  if (text.find_first_not_of(kPlainPathCharacters) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    quoted += c;
  }
  return quoted + '"';
}

// A menu entry is UTF-8 text, one key a line, so a path with a line break, another control
// character or bytes that are no UTF-8 cannot be named in it. Nor can a path with a %: a
// launcher reads a bare % as the start of a field code ("%f" would become a file), and GIO
// refuses an entry whose program, written with the %% escape, it cannot find as written.
base::Result<void> check_nameable(const fs::path& program) {
  const std::string text = program.string();
  const bool control = std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  const char* what = control                      ? "a line break or another control character"
                     : !base::is_valid_utf8(text) ? "bytes that are not UTF-8"
                     : text.find('%') != std::string::npos ? "a %"
                                                           : nullptr;
  if (!what) return {};
  std::string shown;
  for (char c : text) shown += std::iscntrl(static_cast<unsigned char>(c)) ? '?' : c;
  return base::fail("cannot install as " + shown + ": the path has " + what +
                    ", which a menu entry cannot name (check HOME)");
}

// The packaged entry starts the program by name from PATH; a user install names its file.
std::string user_desktop_entry(const fs::path& program) {
  std::string entry(desktop_files::desktop_entry());
  const std::string packaged = "\nExec=" + std::string(kProgram) + "\n";
  if (const auto at = entry.find(packaged); at != std::string::npos)
    entry.replace(at, packaged.size(), "\nExec=" + exec_value(program) + "\n");
  return entry;
}

// A path as a shell command line takes it, so the printed removal step can be pasted as is.
std::string shell_quoted(const fs::path& path) {
  const std::string text = path.string();
  if (text.find_first_not_of(kPlainPathCharacters) == std::string::npos) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool on_path(const fs::path& folder) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto end = rest.find(':');
    if (fs::path(rest.substr(0, end)) == folder) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

base::Result<Places> user_places() {
  const fs::path home = TRY(platform::os::home_folder());
  return Places{.bin = home / ".local" / "bin", .data = TRY(platform::os::user_data_root())};
}

base::Result<void> install(const Places& places, const fs::path& executable,
                           const platform::AssetResolver& assets, std::ostream& out) {
  constexpr auto kReadable = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
  constexpr auto kExecutable =
      kReadable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const fs::path program = places.bin / kProgram;

  TRY(check_nameable(program));
  const auto self = TRY(read_file(executable));
  std::vector<std::pair<std::string, std::string>> pngs;
  for (const PngIcon& icon : kPngIcons) {
    const auto png = assets ? assets(icon.asset) : std::nullopt;
    if (!png) return base::fail(std::string("the program carries no ") + icon.asset);
    pngs.emplace_back(icon.size, png->bytes);
  }

  Staging staging;
  TRY(staging.write(program, self, kExecutable));
  for (const auto& [size, bytes] : pngs)
    TRY(staging.write(icon_path(places, size, ".png"), bytes, kReadable));
  TRY(staging.write(icon_path(places, "scalable", ".svg"), desktop_files::scalable_icon(),
                    kReadable));
  TRY(staging.write(metainfo_path(places), desktop_files::metainfo(), kReadable));
  // The menu entry comes last: the menu shows Quellora only once everything it needs is there.
  TRY(staging.write(desktop_entry_path(places), user_desktop_entry(program), kReadable));
  TRY(staging.commit());

  out << "Installed " << kProduct << " " << app::build::kVersion << " for you as "
      << program.string()
      << ".\nIt is in your applications menu; remove it with: " << shell_quoted(program)
      << " --uninstall-user\n";
  if (!on_path(places.bin))
    out << "Note: " << places.bin.string() << " is not on your PATH; start " << kProduct
        << " from the menu or by its full path.\n";
  return {};
}

base::Result<void> uninstall(const Places& places, std::ostream& out) {
  bool removed_any = false;
  for (const fs::path& file : installed_files(places)) {
    std::error_code error;
    const bool removed = fs::remove(file, error);
    if (error) return base::fail("cannot remove " + file.string() + ": " + error.message());
    removed_any = removed_any || removed;
  }
  const fs::path data = places.data / identifier();
  if (removed_any)
    out << "Removed " << kProduct << " from your applications. Your sittings and settings in "
        << data.string() << " stay.\n";
  else
    out << kProduct << " is not installed for you; nothing to remove.\n";
  return {};
}

}  // namespace quellora::user_install
