#include "platform/win32/webview/environment_options.hpp"

#include <objbase.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/origins.hpp"
#include "platform/os/windows/wide_text.hpp"
#include "platform/win32/webview/com_object.hpp"
#include "platform/win32/webview/engine_text.hpp"

namespace quellora::platform::win32 {
namespace {

// An array of texts for the engine: it frees each text and the array.
HRESULT hand_out(const std::vector<std::wstring>& texts, UINT32* count, LPWSTR** out) {
  if (!count || !out) return E_POINTER;
  *count = 0;
  *out = nullptr;
  if (texts.empty()) return S_OK;
  auto* array = static_cast<LPWSTR*>(::CoTaskMemAlloc(texts.size() * sizeof(LPWSTR)));
  if (!array) return E_OUTOFMEMORY;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    array[i] = engine_text_copy(texts[i]);
    if (!array[i]) {
      for (std::size_t j = 0; j < i; ++j) ::CoTaskMemFree(array[j]);
      ::CoTaskMemFree(array);
      return E_OUTOFMEMORY;
    }
  }
  *count = static_cast<UINT32>(texts.size());
  *out = array;
  return S_OK;
}

HRESULT hand_out(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = engine_text_copy(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

class SchemeRegistration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  SchemeRegistration(std::wstring name, std::vector<std::wstring> allowed_origins)
      : name_(std::move(name)), allowed_origins_(std::move(allowed_origins)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return hand_out(name_, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = secure_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override {
    secure_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    return hand_out(allowed_origins_, count, origins);
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    if (count && !origins) return E_POINTER;
    allowed_origins_.assign(origins, origins + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = has_authority_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
    has_authority_ = value;
    return S_OK;
  }

 private:
  std::wstring name_;
  std::vector<std::wstring> allowed_origins_;
  BOOL secure_ = TRUE;
  BOOL has_authority_ = TRUE;
};

class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  EnvironmentOptions() {
    schemes_.push_back(make_com<SchemeRegistration>(windows::wide_of(kBuiltinScheme),
                                                    std::vector<std::wstring>{}));
    schemes_.push_back(make_com<SchemeRegistration>(windows::wide_of(kIpcScheme),
                                                    std::vector<std::wstring>{L"*"}));
  }

  // Every other option stays the engine's default.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return hand_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    language_ = value ? value : L"";
    return S_OK;
  }
  // The oldest runtime the SDK was made for, as the SDK's own options class answers.
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    target_version_ = value ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
    single_sign_on_ = value;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (!count || !registrations) return E_POINTER;
    *count = 0;
    *registrations = nullptr;
    auto* array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        ::CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (!array) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < schemes_.size(); ++i) {
      array[i] = schemes_[i].get();
      array[i]->AddRef();
    }
    *count = static_cast<UINT32>(schemes_.size());
    *registrations = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
    if (count && !registrations) return E_POINTER;
    schemes_.clear();
    for (UINT32 i = 0; i < count; ++i)
      schemes_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::share(registrations[i]));
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = QUELLORA_WEBVIEW2_TARGET_VERSION;
  BOOL single_sign_on_ = FALSE;
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options() {
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions());
}

}  // namespace quellora::platform::win32
