#pragma once

// URLs as web browsers read them: the basic URL parser of the WHATWG URL Standard, with the
// getters of the URL API and the raw pieces.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/host.hpp"
#include "url/parse_error.hpp"

namespace quellora::url {

class Url;

// Parses `input`, resolving it against `base` when given. Never throws.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// The port that a special scheme implies ("http" → 80), if any.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

class Url {
 public:
  // Getters named and valued as in the URL API.
  std::string href() const;
  std::string origin() const;  // "null" for opaque origins
  std::string protocol() const { return scheme_ + ':'; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;
  std::string hostname() const { return host_.value_or(std::string()); }
  std::string port() const { return port_ ? std::to_string(*port_) : std::string(); }
  std::string_view pathname() const;
  std::string search() const;
  std::string hash() const;

  // Raw pieces.
  const std::string& scheme() const { return scheme_; }
  // The serialised host, or nothing for URLs without one ("mailto:x").
  const std::optional<std::string>& host_string() const { return host_; }
  HostKind host_kind() const { return host_kind_; }
  // Only a port other than the scheme's default is kept.
  std::optional<std::uint16_t> port_number() const { return port_; }
  // The serialised path: "/a/b" for a list of segments, the text itself for an opaque path.
  const std::string& path() const { return path_; }
  bool has_opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool is_special() const { return special_; }

  // The URL API's search setter: "" removes the query, a leading '?' is dropped, the rest is
  // percent-encoded as a query ('#' included).
  void set_search(std::string_view search);

  bool operator==(const Url& other) const = default;

 private:
  friend class Parser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  HostKind host_kind_ = HostKind::kEmpty;
  std::optional<std::uint16_t> port_;
  std::string path_;
  bool opaque_path_ = false;
  bool special_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace quellora::url
