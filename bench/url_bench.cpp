// URL parsing speed: every input of the URL conformance data, and typical https addresses of the
// kind the host parses on each navigation. Two trivial baselines over the same addresses run in
// the same process, so that the URLs/s figures can be read against them.

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "url/url.hpp"

namespace {

namespace url = quellora::url;

const std::vector<std::string>& typical_https() {
  static const std::vector<std::string> urls = {
      "https://vmrk.example/",
      "https://vmrk.example/sadhna-chamber",
      "https://www.vmrk.example/api.php?action=google_sign_in_start&state=Zm9vYmFy",
      "https://www.example.com/",
      "https://example.org/wiki/Uniform_Resource_Locator",
      "https://code.example.net/owner/project/blob/main/src/url.cpp#L120",
      "https://search.example.com/search?q=url+parser&hl=en&num=20",
      "https://news.example.org/2024/05/17/a-rather-long-article-title-here.html",
      "https://cdn.example.net/assets/img/logo@2x.png?v=3",
      "https://user:secret@secure.example.com:8443/login",
      "https://example.com/a/b/../c/./d/index.html",
      "https://docs.example.dev/guide/getting-started#install",
      "https://shop.example.co.uk/products?id=12345&ref=home",
      "https://api.example.com/v1/users/42/posts?limit=20&offset=40",
      "https://mail.example.com/mail/u/0/#inbox",
      "https://Example.COM:443/Path%20With%20Spaces/?x=%41",
  };
  return urls;
}

struct Case {
  std::string input;
  std::optional<url::Url> base;
  bool base_failed = false;
};

const std::vector<Case>& test_data() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> out;
    std::ifstream file(std::string(QUELLORA_URL_TESTDATA) + "/urltestdata.json");
    if (!file) return out;
    for (const auto& entry : nlohmann::json::parse(file)) {
      if (!entry.is_object()) continue;
      Case c{entry["input"].get<std::string>(), std::nullopt};
      if (entry["base"].is_string()) {
        auto base = url::parse(entry["base"].get<std::string>());
        if (base) c.base = std::move(*base);
        c.base_failed = !base;
      }
      if (!c.base_failed) out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

void set_rate(benchmark::State& state, std::size_t per_iteration) {
  const auto count = static_cast<double>(state.iterations() * per_iteration);
  state.counters["URLs/s"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
}

void BM_ParseTypicalHttps(benchmark::State& state) {
  const auto& urls = typical_https();
  for (auto _ : state) {
    for (const auto& text : urls) {
      auto parsed = url::parse(text);
      benchmark::DoNotOptimize(parsed);
    }
  }
  set_rate(state, urls.size());
}
BENCHMARK(BM_ParseTypicalHttps);

void BM_ParseAndSerializeTypicalHttps(benchmark::State& state) {
  const auto& urls = typical_https();
  for (auto _ : state) {
    for (const auto& text : urls) {
      auto href = url::parse(text)->href();
      benchmark::DoNotOptimize(href);
    }
  }
  set_rate(state, urls.size());
}
BENCHMARK(BM_ParseAndSerializeTypicalHttps);

void BM_ParseTestData(benchmark::State& state) {
  const auto& cases = test_data();
  if (cases.empty()) {
    state.SkipWithError("urltestdata.json not found");
    return;
  }
  for (auto _ : state) {
    for (const auto& c : cases) {
      auto parsed = url::parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(parsed);
    }
  }
  set_rate(state, cases.size());
}
BENCHMARK(BM_ParseTestData);

// Baseline: only copying each address into a new string.
void BM_BaselineCopyTypicalHttps(benchmark::State& state) {
  const auto& urls = typical_https();
  for (auto _ : state) {
    for (const auto& text : urls) {
      std::string copy(text);
      benchmark::DoNotOptimize(copy);
    }
  }
  set_rate(state, urls.size());
}
BENCHMARK(BM_BaselineCopyTypicalHttps);

// Baseline: a naive split into scheme, authority, path, query and fragment strings, with no
// validation, encoding or normalisation.
void BM_BaselineNaiveSplitTypicalHttps(benchmark::State& state) {
  const auto& urls = typical_https();
  for (auto _ : state) {
    for (const std::string_view text : urls) {
      const auto scheme_end = text.find("://");
      const auto rest = text.substr(scheme_end + 3);
      const auto path_begin = std::min(rest.find('/'), rest.size());
      const auto fragment_begin = std::min(rest.find('#'), rest.size());
      const auto query_begin = std::min(rest.find('?'), fragment_begin);
      std::string scheme(text.substr(0, scheme_end));
      std::string authority(rest.substr(0, path_begin));
      std::string path(rest.substr(path_begin, query_begin - path_begin));
      std::string query(rest.substr(query_begin, fragment_begin - query_begin));
      std::string fragment(rest.substr(fragment_begin));
      benchmark::DoNotOptimize(scheme);
      benchmark::DoNotOptimize(authority);
      benchmark::DoNotOptimize(path);
      benchmark::DoNotOptimize(query);
      benchmark::DoNotOptimize(fragment);
    }
  }
  set_rate(state, urls.size());
}
BENCHMARK(BM_BaselineNaiveSplitTypicalHttps);

}  // namespace

BENCHMARK_MAIN();
