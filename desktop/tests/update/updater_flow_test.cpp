// The order of an update over an HTTP client and an installer made here: what is refused
// before anything is requested, which addresses are never requested, what never reaches the
// installed program, and the deadlines each transfer gets. The packages are signed in the test
// (test_signer.hpp); the real transfer is soup_updater_test's, against a loopback server.
#include "update/updater_flow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "update/test_signer.hpp"

namespace quellora::update {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using Duration = std::chrono::steady_clock::duration;

constexpr const char* kSite = "https://site.test/api.php";
constexpr const char* kPackage = "https://site.test/q";

// How the in-test server answers one address.
struct Route {
  int status = 200;
  std::string location;
  std::optional<std::uint64_t> declared;
  std::string body;
};
Route package(std::string body) { return {200, "", body.size(), body}; }
Route undeclared(std::string body) { return {200, "", std::nullopt, std::move(body)}; }
Route redirect(std::string to) { return {302, std::move(to), 0, ""}; }

// What the client was asked, shared by the test and the client it hands the flow.
struct Wire {
  std::map<std::string, Route> routes;
  std::vector<std::string> urls;     // every GET, in order
  std::vector<std::string> accepts;  // their Accept values
  std::vector<Duration> starts;      // each transfer's first limit
  std::vector<Duration> moves;       // each later limit
  std::function<void()> at_end;      // when a body has been read to its end
};

class WireAnswer : public HttpAnswer {
 public:
  WireAnswer(Wire& wire, const Route& route) : wire_(wire), route_(route) {}
  int status() const override { return route_.status; }
  std::string redirect_target() const override { return route_.location; }
  std::optional<std::uint64_t> declared_length() const override { return route_.declared; }
  base::Result<std::size_t> read(std::span<std::byte> into) override {
    // In pieces smaller than the flow's buffer, as a network gives them.
    const auto n = std::min({into.size(), route_.body.size() - at_, std::size_t{1000}});
    std::memcpy(into.data(), route_.body.data() + at_, n);
    at_ += n;
    if (n == 0 && wire_.at_end) wire_.at_end();
    return n;
  }

 private:
  Wire& wire_;
  const Route& route_;
  std::size_t at_ = 0;
};

class WireTransfer : public HttpTransfer {
 public:
  explicit WireTransfer(Wire& wire) : wire_(wire) {}
  base::Result<std::unique_ptr<HttpAnswer>> get(const std::string& url,
                                                std::string_view accept) override {
    wire_.urls.push_back(url);
    wire_.accepts.emplace_back(accept);
    const auto route = wire_.routes.find(url);
    if (route == wire_.routes.end()) return fail("the site did not answer");
    return std::make_unique<WireAnswer>(wire_, route->second);
  }
  void set_limit(Duration limit) override { wire_.moves.push_back(limit); }

 private:
  Wire& wire_;
};

class WireClient : public HttpClient {
 public:
  explicit WireClient(Wire& wire) : wire_(wire) {}
  std::unique_ptr<HttpTransfer> transfer(std::stop_token, Duration limit) override {
    wire_.starts.push_back(limit);
    return std::make_unique<WireTransfer>(wire_);
  }

 private:
  Wire& wire_;
};

// The installer's side: what it was handed, and its verdict.
struct Handed {
  int calls = 0;
  std::string bytes, suffix;
  seconds deadline{};
  base::Result<void> verdict;
  std::function<void(const fs::path&)> touch;  // another program, while the installer works
  bool untouched_at_the_end = false;
};

class RecordingInstaller : public PackageInstaller {
 public:
  explicit RecordingInstaller(Handed& handed) : handed_(handed) {}
  base::Result<void> install(TempPackage& package, seconds deadline, std::stop_token) override {
    ++handed_.calls;
    handed_.deadline = deadline;
    handed_.suffix = package.path().extension().string();
    handed_.bytes.clear();
    TRY(package.read_back([&](std::span<const std::byte> piece) {
      handed_.bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    }));
    if (handed_.touch) handed_.touch(package.path());
    handed_.untouched_at_the_end = package.intact();
    return handed_.verdict;
  }

 private:
  Handed& handed_;
};

class UpdaterFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("updater-flow-test-" + std::to_string(std::random_device()()));
    ASSERT_TRUE(fs::create_directories(dir_ / "bin"));
    std::ofstream(program(), std::ios::binary) << "installed";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A fresh wire answering as `routes` say.
  void serve(std::map<std::string, Route> routes) {
    wire_ = Wire{};
    wire_.routes = std::move(routes);
  }
  fs::path program() const { return dir_ / "bin" / "quellora"; }
  UpdaterSettings settings(fs::path program) const {
    UpdaterSettings s;
    s.endpoint = kSite;
    s.key = ours_.key();
    s.current_version = "1.1.0";
    s.program = std::move(program);
    s.target = "linux";
    s.package_folder = dir_ / "cache" / "updates";
    s.limits.max_package_bytes = 64 * 1024;
    return s;
  }
  UpdaterFlow flow(UpdaterSettings s) {
    return UpdaterFlow(std::move(s), std::make_unique<WireClient>(wire_),
                       std::make_unique<RecordingInstaller>(handed_), stop_.get_token());
  }
  Release offer(std::string signature, std::string url = kPackage) const {
    return {"1.2.0", "", "", std::move(url), std::move(signature)};
  }
  static std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
      for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
  }
  static std::string read(const fs::path& file) {
    std::ostringstream content;
    content << std::ifstream(file, std::ios::binary).rdbuf();
    return content.str();
  }

  const Signer ours_{1};
  const Signer theirs_{2};
  fs::path dir_;
  Wire wire_;
  Handed handed_;
  std::stop_source stop_;
};

TEST_F(UpdaterFlowTest, TheSingleFileIsReplacedOnlyByTheVerifiedOfferedPackage) {
  const auto signed_elf = ours_.sign(kElf, "version:1.2.0");
  std::map<std::string, Route> chain;
  for (int hop = 0; hop < 11; ++hop)
    chain[hop ? kPackage + std::to_string(hop) : kPackage] =
        redirect(kPackage + std::to_string(hop + 1));
  std::vector<std::string> chain_urls{kPackage};
  for (int hop = 1; hop < 11; ++hop) chain_urls.push_back(kPackage + std::to_string(hop));
  const std::vector<std::string> just_the_package{kPackage};

  const struct Row {
    const char* name;
    std::map<std::string, Route> routes;
    Release offer;
    bool stop_at_end;
    const char* error;  // nullptr: installed
    std::vector<std::string> requested;
  } rows[] = {
      {"verified",
       {{kPackage, package(kElf)}},
       offer(signed_elf),
       false,
       nullptr,
       just_the_package},
      {"behind an https redirect",
       {{kPackage, redirect("https://cdn.test/q")}, {"https://cdn.test/q", package(kElf)}},
       offer(signed_elf),
       false,
       nullptr,
       {kPackage, "https://cdn.test/q"}},
      // Refused before anything is requested.
      {"another key",
       {{kPackage, package(kElf)}},
       offer(theirs_.sign(kElf, "version:1.2.0")),
       false,
       "signed by another key",
       {}},
      {"the legacy form",
       {{kPackage, package(kElf)}},
       offer(ours_.sign(kElf, "version:1.2.0", "Ed")),
       false,
       "legacy signatures are refused",
       {}},
      {"a plain-http address",
       {{"http://site.test/q", package(kElf)}},
       offer(signed_elf, "http://site.test/q"),
       false,
       "refused: not the site's transport",
       {}},
      // Downloaded, never installed.
      {"an older signed release offered as new",
       {{kPackage, package(kElf)}},
       offer(ours_.sign(kElf, "version:1.1.5")),
       false,
       "the signed version is not the offered one",
       just_the_package},
      {"other bytes than the signed ones",
       {{kPackage, package(kElf + "!")}},
       offer(signed_elf),
       false,
       "the signature does not match the file",
       just_the_package},
      {"the other form's package",
       {{kPackage, package(kDeb)}},
       offer(ours_.sign(kDeb, "version:1.2.0")),
       false,
       "the package is not of this install's form",
       just_the_package},
      {"a stop after verification",
       {{kPackage, package(kElf)}},
       offer(signed_elf),
       true,
       "stopped",
       just_the_package},
      // The transfer's own refusals.
      {"a redirect to plain http",
       {{kPackage, redirect("http://site.test/q")}, {"http://site.test/q", package(kElf)}},
       offer(signed_elf),
       false,
       "refused: not the site's transport",
       just_the_package},
      {"a redirect without an address",
       {{kPackage, redirect("")}},
       offer(signed_elf),
       false,
       "a redirect without a usable address",
       just_the_package},
      {"eleven redirects", chain, offer(signed_elf), false, "too many redirects", chain_urls},
      {"a missing package",
       {{kPackage, {404, "", 0, ""}}},
       offer(signed_elf),
       false,
       "the package is missing",
       just_the_package},
      {"declared too large",
       {{kPackage, {200, "", 64 * 1024 + 1, kElf}}},
       offer(signed_elf),
       false,
       "the package is too large",
       just_the_package},
      {"too large undeclared",
       {{kPackage, undeclared(kElf + std::string(64 * 1024, 'x'))}},
       offer(ours_.sign(kElf + std::string(64 * 1024, 'x'), "version:1.2.0")),
       false,
       "the answer is too large",
       just_the_package},
  };
  for (const auto& row : rows) {
    serve(row.routes);
    stop_ = {};
    if (row.stop_at_end) wire_.at_end = [this] { stop_.request_stop(); };
    auto updater = flow(settings(program()));
    const auto done = updater.download_and_install(row.offer);
    if (!row.error) {
      EXPECT_TRUE(done) << row.name << ": " << done.error().message;
      EXPECT_EQ(read(program()), kElf) << row.name;
    } else {
      ASSERT_FALSE(done) << row.name;
      EXPECT_EQ(done.error().message, row.error) << row.name;
      EXPECT_EQ(read(program()), "installed") << row.name;
    }
    EXPECT_EQ(wire_.urls, row.requested) << row.name;
    for (const auto& accept : wire_.accepts)
      EXPECT_EQ(accept, "application/octet-stream") << row.name;
    // Whatever happened, no download is left beside the program.
    EXPECT_EQ(files_in(dir_ / "bin"), std::vector<std::string>{"quellora"}) << row.name;
    EXPECT_EQ(handed_.calls, 0) << row.name;
    std::ofstream(program(), std::ios::binary) << "installed";
  }
}

TEST_F(UpdaterFlowTest, ThePackageGoesToTheInstallerOnlyVerifiedAndBeforeAStop) {
  // The two forms the system's installer takes: a .deb under /usr, an MSI on Windows.
  const struct Form {
    const char* target;
    const char* program;
    std::string package, other;  // its own package, and the other form's
    const char* suffix;
  } forms[] = {
      {"linux", "/usr/bin/quellora", kDeb, kElf, ".deb"},
      {"windows", "C:/Users/asha/AppData/Local/Programs/Quellora/quellora.exe", kMsi, kDeb, ".msi"},
  };
  const struct Row {
    const char* name;
    bool other_form;
    const char* signed_comment;
    base::Result<void> verdict;
    bool stop_at_end;
    const char* error;  // nullptr: installed
    int handed;
  } rows[] = {
      {"verified", false, "version:1.2.0", {}, false, nullptr, 1},
      {"refused by the installer", false, "version:1.2.0", fail("not authorised"), false,
       "not authorised", 1},
      {"another form's package",
       true,
       "version:1.2.0",
       {},
       false,
       "the package is not of this install's form",
       0},
      {"an older signed release offered as new",
       false,
       "version:1.1.5",
       {},
       false,
       "the signed version is not the offered one",
       0},
      {"a stop after verification", false, "version:1.2.0", {}, true, "stopped", 0},
  };
  for (const auto& form : forms) {
    for (const auto& row : rows) {
      const std::string name = std::string(form.target) + ", " + row.name;
      const std::string& served = row.other_form ? form.other : form.package;
      serve({{kPackage, package(served)}});
      handed_ = Handed{};
      handed_.verdict = row.verdict;
      stop_ = {};
      if (row.stop_at_end) wire_.at_end = [this] { stop_.request_stop(); };
      auto s = settings(form.program);
      s.target = form.target;
      auto updater = flow(std::move(s));
      const auto done = updater.download_and_install(offer(ours_.sign(served, row.signed_comment)));
      if (!row.error) {
        EXPECT_TRUE(done) << name << ": " << done.error().message;
      } else {
        ASSERT_FALSE(done) << name;
        EXPECT_EQ(done.error().message, row.error) << name;
      }
      ASSERT_EQ(handed_.calls, row.handed) << name;
      if (row.handed) {
        EXPECT_EQ(handed_.bytes, form.package) << name;
        EXPECT_EQ(handed_.suffix, form.suffix) << name;  // the installer tells a .deb by its name
        EXPECT_EQ(handed_.deadline, seconds(15 * 60)) << name;
      }
      EXPECT_EQ(files_in(dir_ / "cache" / "updates"), std::vector<std::string>{}) << name;
    }
  }
}

#ifndef _WIN32
// Another program of the user swaps the package by its path (on Windows the open file cannot be
// replaced): before the hand-over the installer never gets it; while the installer has it,
// whatever the installer says, the update fails, and the installer was told.
TEST_F(UpdaterFlowTest, ATouchedDebIsNeverInstalled) {
  const auto swap = [](const fs::path& package) {
    std::ofstream(package.string() + ".evil", std::ios::binary) << "!<arch>\ndebian-binary   evil";
    fs::rename(package.string() + ".evil", package);
  };
  for (const bool during : {false, true}) {
    serve({{kPackage, package(kDeb)}});
    handed_ = Handed{};
    handed_.verdict = {};
    if (during) {
      handed_.touch = swap;
    } else {
      wire_.at_end = [&] {
        for (const auto& entry : fs::directory_iterator(dir_ / "cache" / "updates"))
          swap(entry.path());
      };
    }
    auto updater = flow(settings("/usr/bin/quellora"));
    const auto done = updater.download_and_install(offer(ours_.sign(kDeb, "version:1.2.0")));
    ASSERT_FALSE(done) << during;
    EXPECT_EQ(done.error().message, during ? "another program touched the package"
                                           : "another program touched the download");
    EXPECT_EQ(handed_.calls, during ? 1 : 0);
    EXPECT_FALSE(handed_.untouched_at_the_end);
    wire_.at_end = nullptr;
    for (const auto& entry : fs::directory_iterator(dir_ / "cache" / "updates")) fs::remove(entry);
  }
}
#endif

TEST_F(UpdaterFlowTest, AnEarlierRunsPackageGoesFromTheDownloadsPlace) {
  // A killed run's download, or an MSI msiexec was handed and has finished with: removed from
  // where the form's downloads wait, and nothing else there.
  const struct Form {
    const char* target;
    fs::path program, folder;
  } forms[] = {
      {"linux", program(), dir_ / "bin"},
      {"windows", dir_ / "bin" / "quellora.exe", dir_ / "cache" / "updates"},
  };
  for (const auto& form : forms) {
    fs::create_directories(form.folder);
    const std::string stem = form.program.filename().string();
    std::ofstream(form.folder / ("." + stem + "-update-Zz9Yy8.msi")) << "left";
    std::ofstream(form.folder / "notes.txt") << "kept";
    auto s = settings(form.program);
    s.target = form.target;
    UpdaterFlow::remove_leftovers(s);
    EXPECT_FALSE(fs::exists(form.folder / ("." + stem + "-update-Zz9Yy8.msi"))) << form.target;
    EXPECT_TRUE(fs::exists(form.folder / "notes.txt")) << form.target;
  }
}

TEST_F(UpdaterFlowTest, TheCheckReadsTheManifestWithinItsLimits) {
  const std::string manifest = R"({"version":"1.2.0","platforms":{")" +
                               manifest_platform(InstallForm::single_file) +
                               R"(":{"url":"https://site.test/q","signature":"s"}}})";
  const struct Row {
    const char* name;
    std::map<std::string, Route> routes;
    enum { none, newer, failure } expect;
    const char* error;  // checked when not nullptr
    std::vector<std::string> requested;
  } rows[] = {
      {"up to date", {{kSite, {204, "", 0, ""}}}, Row::none, nullptr, {kSite}},
      {"a newer release", {{kSite, package(manifest)}}, Row::newer, nullptr, {kSite}},
      {"a newer release behind a redirect",
       {{kSite, redirect("https://www.site.test/api.php")},
        {"https://www.site.test/api.php", undeclared(manifest)}},
       Row::newer,
       nullptr,
       {kSite, "https://www.site.test/api.php"}},
      {"a server error", {{kSite, {500, "", 0, ""}}}, Row::failure, nullptr, {kSite}},
      {"no answer", {}, Row::failure, "the site did not answer", {kSite}},
      {"a redirect to plain http",
       {{kSite, redirect("http://site.test/api.php")}},
       Row::failure,
       "refused: not the site's transport",
       {kSite}},
      {"a manifest over 1 MiB",
       {{kSite, undeclared(std::string((1 << 20) + 1, ' '))}},
       Row::failure,
       "the answer is too large",
       {kSite}},
  };
  for (const auto& row : rows) {
    serve(row.routes);
    auto updater = flow(settings(program()));
    const auto checked = updater.check();
    const auto got = !checked ? Row::failure : *checked ? Row::newer : Row::none;
    EXPECT_EQ(got, row.expect) << row.name;
    if (row.error && !checked) {
      EXPECT_EQ(checked.error().message, row.error) << row.name;
    }
    if (got == Row::newer) {
      EXPECT_EQ((*checked)->url, kPackage) << row.name;
    }
    EXPECT_EQ(wire_.urls, row.requested) << row.name;
    for (const auto& accept : wire_.accepts) EXPECT_EQ(accept, "application/json") << row.name;
    // The manifest's whole request has the grace alone, never moved.
    EXPECT_EQ(wire_.starts, std::vector<Duration>{seconds(60)}) << row.name;
    EXPECT_EQ(wire_.moves, std::vector<Duration>{}) << row.name;
  }
}

TEST_F(UpdaterFlowTest, ThePackagesDeadlineFollowsItsDeclaredLength) {
  const struct Row {
    const char* name;
    std::optional<std::uint64_t> declared;
    Duration moved;
  } rows[] = {
      // The grace (60 s) and the length at 32 KiB/s.
      {"100 s of bytes", 100 * 32 * 1024, seconds(160)},
      {"nothing declared: as long as the cap needs", std::nullopt, seconds(60 + 8192)},
  };
  for (const auto& row : rows) {
    serve({{kPackage, {200, "", row.declared, kElf}}});
    auto s = settings(program());
    s.limits.max_package_bytes = std::size_t{256} << 20;
    auto updater = flow(std::move(s));
    ASSERT_TRUE(updater.download_and_install(offer(ours_.sign(kElf, "version:1.2.0")))) << row.name;
    EXPECT_EQ(wire_.starts, std::vector<Duration>{seconds(60)}) << row.name;
    EXPECT_EQ(wire_.moves, std::vector<Duration>{row.moved}) << row.name;
  }
}

}  // namespace
}  // namespace quellora::update
