#include "platform/win32/update/winhttp_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "platform/os/windows/wide_text.hpp"
#include "url/url.hpp"

namespace quellora::platform::win32 {

namespace {

using Clock = std::chrono::steady_clock;

// An open WinHTTP handle without a callback of ours (the session, a connection).
struct InternetCloser {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// A kernel event, closed with its holder.
class Event {
 public:
  explicit Event(bool manual_reset)
      : handle_(::CreateEventW(nullptr, manual_reset ? TRUE : FALSE, FALSE, nullptr)) {}
  ~Event() {
    if (handle_) ::CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// What one request's completions report, written on WinHTTP's thread and read on ours once
// `done` is set. Both sides hold it: WinHTTP's side lets go when the request's handle is
// closing, which may come well after this side gave up on the request (a closed request may
// still wait for its connection to end).
struct Completion {
  Event done{false};
  DWORD error = 0;
  DWORD bytes = 0;
};
using HeldCompletion = std::shared_ptr<Completion>;

// WinHTTP's thread: records the completion and wakes the waiting thread; nothing here can
// throw.
void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                        DWORD length) noexcept {
  auto* held = reinterpret_cast<HeldCompletion*>(context);
  if (!held) return;
  Completion* completion = held->get();
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      completion->error = 0;
      ::SetEvent(completion->done.get());
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      completion->error = 0;
      completion->bytes = length;
      ::SetEvent(completion->done.get());
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      completion->error = 0;
      completion->bytes = info ? *static_cast<const DWORD*>(info) : 0;
      ::SetEvent(completion->done.get());
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
      completion->error =
          result && result->dwError ? result->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
      ::SetEvent(completion->done.get());
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      delete held;
      break;
    default:
      break;
  }
}

// What every request of one transfer shares: its stop, its deadline and the per-read limit.
struct TransferState {
  Event stopped{true};
  Clock::time_point deadline;
  std::chrono::milliseconds io_timeout;
};

// One request handle with its completion. Closing it cancels what it is doing, without
// waiting for WinHTTP to finish with it.
class Request {
 public:
  Request(Internet connection, HINTERNET request, HeldCompletion completion)
      : connection_(std::move(connection)), request_(request), completion_(std::move(completion)) {}
  ~Request() { ::WinHttpCloseHandle(request_); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  HINTERNET get() const { return request_; }

  // Waits for the step just started: its completion, else the transfer's stop or deadline, or
  // the per-read limit.
  Result<DWORD> wait(const TransferState& transfer) {
    const HANDLE handles[] = {completion_->done.get(), transfer.stopped.get()};
    const auto quiet_until = Clock::now() + transfer.io_timeout;
    for (;;) {
      const auto now = Clock::now();
      const auto until = std::min(quiet_until, transfer.deadline);
      if (now >= until) return fail("the site took too long");
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
      const DWORD woke =
          ::WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(left.count()));
      if (woke == WAIT_OBJECT_0) {
        if (completion_->error) return fail("the site did not answer");
        return completion_->bytes;
      }
      if (woke == WAIT_OBJECT_0 + 1) return fail("stopped");
      if (woke != WAIT_TIMEOUT) return fail("the site did not answer");
    }
  }

 private:
  Internet connection_;
  HINTERNET request_;
  HeldCompletion completion_;
};

std::optional<std::wstring> header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return value;
}

class WinHttpAnswer : public update::HttpAnswer {
 public:
  WinHttpAnswer(std::unique_ptr<Request> request, std::string url, const TransferState& transfer)
      : request_(std::move(request)), url_(std::move(url)), transfer_(transfer) {}

  int status() const override {
    DWORD code = 0;
    DWORD size = sizeof code;
    if (!::WinHttpQueryHeaders(request_->get(),
                               WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX))
      return 0;
    return static_cast<int>(code);
  }

  std::string redirect_target() const override {
    const auto location = header(request_->get(), WINHTTP_QUERY_LOCATION);
    if (!location) return {};
    const auto base = url::parse(url_);
    if (!base) return {};
    const auto next = url::parse(windows::utf8_of_wide(*location), &*base);
    if (!next) return {};
    return next->href();
  }

  std::optional<std::uint64_t> declared_length() const override {
    // A chunked body declares nothing, whatever else its head says.
    if (header(request_->get(), WINHTTP_QUERY_TRANSFER_ENCODING)) return std::nullopt;
    const auto text = header(request_->get(), WINHTTP_QUERY_CONTENT_LENGTH);
    if (!text || text->empty()) return std::nullopt;
    std::uint64_t length = 0;
    for (const wchar_t c : *text) {
      if (c < L'0' || c > L'9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
      length = length * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    return length;
  }

  Result<std::size_t> read(std::span<std::byte> into) override {
    // Asked first how much has come, so that a read never waits for more than is there.
    if (!::WinHttpQueryDataAvailable(request_->get(), nullptr))
      return fail("the download broke off");
    const auto available = request_->wait(transfer_);
    if (!available) return fail("the download broke off");
    if (*available == 0) return 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(into.size(), *available));
    if (!::WinHttpReadData(request_->get(), into.data(), size, nullptr))
      return fail("the download broke off");
    const auto got = request_->wait(transfer_);
    if (!got) return fail("the download broke off");
    return static_cast<std::size_t>(*got);
  }

 private:
  std::unique_ptr<Request> request_;
  std::string url_;
  const TransferState& transfer_;  // the transfer's, which outlives its answers
};

class WinHttpTransfer : public update::HttpTransfer {
 public:
  WinHttpTransfer(std::chrono::seconds io_timeout, const std::string& user_agent,
                  std::stop_token stop, Clock::duration limit)
      : start_(Clock::now()),
        on_stop_(std::move(stop), [this] { ::SetEvent(state_.stopped.get()); }) {
    state_.deadline = start_ + limit;
    state_.io_timeout = io_timeout;
    session_.reset(::WinHttpOpen(windows::wide_of(user_agent).c_str(),
                                 WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (session_) {
      const int ms = static_cast<int>(state_.io_timeout.count());
      ::WinHttpSetTimeouts(session_.get(), ms, ms, ms, ms);
    }
  }

  Result<std::unique_ptr<update::HttpAnswer>> get(const std::string& url,
                                                  std::string_view accept) override {
    if (!session_ || !state_.stopped) return fail("the site did not answer");
    if (::WaitForSingleObject(state_.stopped.get(), 0) == WAIT_OBJECT_0) return fail("stopped");
    std::wstring address = windows::wide_of(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
      return fail("the address is not a URL");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    Internet connection(::WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return fail("the site did not answer");
    const HINTERNET handle =
        ::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES,
                             parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!handle) return fail("the site did not answer");
    auto completion = std::make_shared<Completion>();
    auto theirs = std::make_unique<HeldCompletion>(completion);
    auto context = reinterpret_cast<DWORD_PTR>(theirs.get());
    if (!completion->done ||
        !::WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
        ::WinHttpSetStatusCallback(
            handle, on_status,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      ::WinHttpCloseHandle(handle);
      return fail("the site did not answer");
    }
    // WinHTTP's side holds its share until the handle is closing.
    (void)theirs.release();
    auto request = std::make_unique<Request>(std::move(connection), handle, std::move(completion));

    // Redirects are the updater's to follow, one by one, so that each address passes the
    // transport rule.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!::WinHttpSetOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
      return fail("the site did not answer");
    const std::wstring headers = L"Accept: " + windows::wide_of(accept) + L"\r\n";
    if (!::WinHttpSendRequest(handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                              WINHTTP_NO_REQUEST_DATA, 0, 0, context))
      return fail("the site did not answer");
    TRY(request->wait(state_));
    if (!::WinHttpReceiveResponse(handle, nullptr)) return fail("the site did not answer");
    TRY(request->wait(state_));
    return std::make_unique<WinHttpAnswer>(std::move(request), url, state_);
  }

  void set_limit(Clock::duration limit) override { state_.deadline = start_ + limit; }

 private:
  Clock::time_point start_;
  TransferState state_;
  Internet session_;
  std::stop_callback<std::function<void()>> on_stop_;  // last: it may set `stopped` at once
};

class WinHttpClient : public update::HttpClient {
 public:
  WinHttpClient(std::chrono::seconds io_timeout, std::string user_agent)
      : io_timeout_(io_timeout), user_agent_(std::move(user_agent)) {}
  std::unique_ptr<update::HttpTransfer> transfer(std::stop_token stop,
                                                 Clock::duration limit) override {
    return std::make_unique<WinHttpTransfer>(io_timeout_, user_agent_, std::move(stop), limit);
  }

 private:
  std::chrono::seconds io_timeout_;
  std::string user_agent_;
};

}  // namespace

std::unique_ptr<update::HttpClient> winhttp_client(std::chrono::seconds io_timeout,
                                                   std::string user_agent) {
  return std::make_unique<WinHttpClient>(io_timeout, std::move(user_agent));
}

}  // namespace quellora::platform::win32
