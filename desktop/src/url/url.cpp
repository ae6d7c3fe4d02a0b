/*
 * Parses text into a Url and turns a Url back into text. parse cleans the input with prepare_input
 * and hands it to a Parser, whose run method walks it with one position and a state, filling url_
 * directly and taking missing parts from the base when there is one. mark_ holds the start of the
 * text being collected, segment_mark_ the start of the open path segment. The end of the input
 * goes through the states as a value of its own, on which they finish their part. The other
 * methods work on the stored, already encoded parts.
 */
#include "url/url.hpp"

#include <cstddef>

#include "base/utf8.hpp"
#include "url/percent_encoding.hpp"

namespace quellora::url {
namespace {

// Outside the range of a byte, since at() returns input bytes as 0 to 255; a NUL in the text is
// thus not taken for the end.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// "C:/x" and "C:" match, "C:x" does not: the drive must fill a whole segment.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool is_single_dot_segment(std::string_view s) { return s == "." || iequals(s, "%2e"); }

// Encoded dots count as dots, so "%2e%2E" climbs a level just like "..". The path set leaves '%'
// alone, which is why the escapes are still visible when end_segment calls this.
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The text the state machine reads: no leading or trailing C0 controls and spaces, no tabs or
// newlines anywhere, and well-formed UTF-8. The copies are made only when something changes.
std::string_view prepare_input(std::string_view input, std::string& storage) {
  // The returned view points into either the caller's text or `storage`, so both must outlive its
  // use.
  std::size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);
  bool has_tab_or_newline = false, has_non_ascii = false;
  for (char c : input) {
    has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
    has_non_ascii |= static_cast<unsigned char>(c) >= 0x80;
  }
  if (has_tab_or_newline) {
    storage.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
    }
    input = storage;
  }
  if (has_non_ascii) {
    // Repaired into a separate string because `input` may be a view of `storage` at this point.
    std::string repaired;
    if (base::repair_utf8(input, repaired)) {
      storage = std::move(repaired);
      input = storage;
    }
  }
  return input;
}

}  // namespace

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::kMissingScheme:
      return "relative URL without a base";
    case ParseError::kHostMissing:
      return "missing host";
    case ParseError::kInvalidPort:
      return "invalid port";
    case ParseError::kInvalidDomain:
      return "invalid domain";
    case ParseError::kInvalidHost:
      return "invalid host";
    case ParseError::kInvalidIpv4:
      return "invalid IPv4 address";
    case ParseError::kInvalidIpv6:
      return "invalid IPv6 address";
  }
  return "invalid URL";
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" ||
         scheme == "wss" || scheme == "ftp";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The basic URL parser's state machine. Instead of a separate buffer, the states that collect
// text remember where it started in the input (`mark_`), and path segments are written straight
// into the URL's serialised path.
class Parser {
 public:
  // Keeps a view and a pointer only: the input and the base must live until run has returned.
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  std::expected<Url, ParseError> run();

 private:
  enum class State {
    kSchemeStart,
    kScheme,
    kNoScheme,
    kSpecialRelativeOrAuthority,
    kPathOrAuthority,
    kRelative,
    kRelativeSlash,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };

  // Past the end gives kEof, so states may look ahead with at(p + 1) without a check.
  int at(std::ptrdiff_t i) const {
    return i < static_cast<std::ptrdiff_t>(input_.size()) ? static_cast<unsigned char>(input_[i])
                                                          : kEof;
  }
  std::string_view from(std::ptrdiff_t begin, std::ptrdiff_t end) const {
    return input_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }
  std::string_view remaining_from(std::ptrdiff_t i) const {
    return input_.substr(std::min(static_cast<std::size_t>(i), input_.size()));
  }
  bool is_file() const { return url_.scheme_ == "file"; }

  // Appends the byte at `p` (encoded if the set holds it), then, in one go, the bytes after it
  // that need no encoding, up to '/', '?', '#' or `stop`. Returns the position of the last byte
  // taken, so that the state machine goes on right after it.
  std::ptrdiff_t append_run(std::string& out, std::ptrdiff_t p, const EncodeSet& set,
                            char stop) const {
    // The first byte is taken whatever it is, so the caller must have ruled out the end and its
    // own delimiters. A query may contain '/' and '?': the run stops there, and the next call
    // takes that byte as its first.
    append_encoded(out, static_cast<unsigned char>(input_[p]), set);
    const auto n = static_cast<std::ptrdiff_t>(input_.size());
    std::ptrdiff_t end = p + 1;
    while (end < n) {
      const char byte = input_[end];
      if (byte == '/' || byte == '?' || byte == '#' || byte == stop ||
          set.contains(static_cast<unsigned char>(byte))) {
        break;
      }
      ++end;
    }
    out.append(from(p + 1, end));
    return end - 1;
  }

  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.host_kind_ = base_->host_kind_;
    url_.port_ = base_->port_;
  }

  // Needs url_.special_ to be set first, as it decides whether the text is read as a domain or
  // kept as an opaque host. url_ changes only on success.
  bool set_host(std::string_view text, ParseError& error) {
    std::string host;
    const auto kind = parse_host(text, !url_.special_, host);
    if (!kind) {
      error = kind.error();
      return false;
    }
    url_.host_kind_ = *kind;
    url_.host_ = std::move(host);
    return true;
  }

  // Expects a path that begins with '/', and returns a view into it: "/C:/x" gives "C:".
  std::string_view first_segment(const std::string& path) const {
    if (path.empty()) return {};
    const auto next = path.find('/', 1);
    return std::string_view(path).substr(1, next == std::string::npos ? next : next - 1);
  }

  // Drops the last segment with its slash: "/a/b" becomes "/a", and "/a" becomes empty. A file
  // path made of a drive alone, "/C:", is kept, so ".." cannot climb above the drive.
  void shorten_path() {
    auto& path = url_.path_;
    if (is_file() && path.find('/', 1) == std::string::npos &&
        is_normalized_windows_drive_letter(first_segment(path))) {
      return;
    }
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path.resize(slash);
  }

  // Does nothing while a segment is open. The slash is written here, at the start of a segment,
  // and not when the delimiter is met.
  void begin_segment() {
    if (segment_mark_ == kNoSegment) {
      segment_mark_ = url_.path_.size();
      url_.path_.push_back('/');
    }
  }

  // Ends the segment in progress at a '/' (or '\' for special URLs: `slash`), '?', '#' or the
  // end, resolving "." and "..".
  void end_segment(bool slash) {
    // Opens an empty segment when two delimiters meet, so "/a//b" keeps its double slash.
    begin_segment();
    auto& path = url_.path_;
    const std::string_view segment = std::string_view(path).substr(segment_mark_ + 1);
    if (is_double_dot_segment(segment)) {
      // Without a slash behind it, the removed segment still leaves a trailing one: "/a/b/.."
      // becomes "/a/", while in "/a/b/../c" the next segment brings its own.
      path.resize(segment_mark_);
      shorten_path();
      if (!slash) path.push_back('/');
    } else if (is_single_dot_segment(segment)) {
      path.resize(segment_mark_);
      if (!slash) path.push_back('/');
    } else if (is_file() && segment_mark_ == 0 && is_windows_drive_letter(segment)) {
      path[2] = ':';
    }
    segment_mark_ = kNoSegment;
  }

  static constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);

  std::string_view input_;
  // Null when there is no base; the states that read it without a check are entered only after
  // one.
  const Url* base_;
  Url url_;
  std::ptrdiff_t mark_ = 0;
  // Index in url_.path_ of the open segment's slash, or kNoSegment between segments.
  std::size_t segment_mark_ = kNoSegment;
};

std::expected<Url, ParseError> Parser::run() {
  const auto n = static_cast<std::ptrdiff_t>(input_.size());
  State state = State::kSchemeStart;
  bool at_sign_seen = false, password_token_seen = false, inside_brackets = false;
  std::uint32_t port_value = 0;
  bool port_has_digits = false;
  ParseError error = ParseError::kMissingScheme;
  const auto fail = [&error](ParseError e) {
    error = e;
    return std::unexpected(e);
  };

  // A state that finds the byte belongs to the next one steps back with --p, so the increment
  // brings the same byte, or the end, round again in the new state.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    // Read once per round, so a state that sets url_.special_ itself must use the member for the
    // same byte, as kRelative does.
    const bool special = url_.special_;
    switch (state) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          state = State::kScheme;
          mark_ = p;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') break;
        if (c == ':') {
          const auto scheme = from(mark_, p);
          url_.scheme_.resize(scheme.size());
          for (std::size_t i = 0; i < scheme.size(); ++i) url_.scheme_[i] = ascii_lower(scheme[i]);
          url_.special_ = is_special_scheme(url_.scheme_);
          if (is_file()) {
            state = State::kFile;
          } else if (url_.special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (url_.special_) {
            state = State::kSpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            url_.opaque_path_ = true;
            state = State::kOpaquePath;
          }
        } else {
          url_.scheme_.clear();
          state = State::kNoScheme;
          // No colon followed, so the text was no scheme: start over from the first byte, as the
          // increment turns -1 into 0.
          p = -1;
        }
        break;

      case State::kNoScheme:
        // A base with an opaque path has no segments to resolve against; only a bare fragment can
        // be added to it.
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
          return fail(ParseError::kMissingScheme);
        }
        if (base_->opaque_path_) {
          url_.scheme_ = base_->scheme_;
          url_.special_ = base_->special_;
          url_.path_ = base_->path_;
          url_.opaque_path_ = true;
          url_.query_ = base_->query_;
          url_.fragment_.emplace();
          state = State::kFragment;
        } else {
          state = base_->scheme_ == "file" ? State::kFile : State::kRelative;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
          mark_ = p + 1;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        url_.scheme_ = base_->scheme_;
        url_.special_ = base_->special_;
        if (c == '/' || (url_.special_ && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          // An empty reference ends here with the base's path and query; the base's fragment is
          // not copied.
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url_.query_.reset();
            // Makes room for the new last segment: "c" against "/a/b" leaves "/a", to which kPath
            // adds "/c".
            shorten_path();
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
          mark_ = p + 1;
        } else {
          copy_authority_from_base();
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          mark_ = p;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // Everything before the last '@' is credentials; earlier '@'s become "%40".
          if (at_sign_seen) (password_token_seen ? url_.password_ : url_.username_).append("%40");
          at_sign_seen = true;
          // Only the first ':' separates username and password; later ones are encoded. "a:b@c@h"
          // gives username "a", password "b%40c" and host "h".
          for (char byte : from(mark_, p)) {
            if (byte == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url_.password_ : url_.username_,
                           static_cast<unsigned char>(byte), kUserinfoSet);
          }
          mark_ = p + 1;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // Nothing follows the last '@': credentials need a host, even for schemes that are not
          // special.
          if (at_sign_seen && p == mark_) return fail(ParseError::kHostMissing);
          // The authority is read twice: first to find the last '@', then again from mark_ as host
          // and port.
          p = mark_ - 1;
          state = State::kHost;
        }
        break;

      case State::kHost:
        // Colons inside brackets belong to an IPv6 address and do not begin a port.
        if (c == ':' && !inside_brackets) {
          if (p == mark_) return fail(ParseError::kHostMissing);
          if (!set_host(from(mark_, p), error)) return std::unexpected(error);
          state = State::kPort;
          mark_ = p + 1;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (special && p == mark_) return fail(ParseError::kHostMissing);
          if (!set_host(from(mark_, p), error)) return std::unexpected(error);
          state = State::kPathStart;
          --p;
        } else if (c == '[') {
          inside_brackets = true;
        } else if (c == ']') {
          inside_brackets = false;
        }
        break;

      case State::kPort:
        if (is_digit(c)) {
          // Clamped so that long runs of digits cannot overflow.
          port_value =
              std::min<std::uint32_t>(port_value * 10 + static_cast<unsigned>(c - '0'), 100000);
          port_has_digits = true;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (port_has_digits) {
            if (port_value > 65535) return fail(ParseError::kInvalidPort);
            const auto port = static_cast<std::uint16_t>(port_value);
            if (default_port(url_.scheme_) == port) {
              url_.port_.reset();
            } else {
              url_.port_ = port;
            }
          }
          state = State::kPathStart;
          --p;
        } else {
          return fail(ParseError::kInvalidPort);
        }
        break;

      case State::kFile:
        url_.scheme_ = "file";
        url_.special_ = true;
        url_.host_.emplace();
        url_.host_kind_ = HostKind::kEmpty;
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.host_kind_ = base_->host_kind_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url_.query_.reset();
            // A reference that starts with a drive replaces the whole base path; anything else
            // replaces only the last segment.
            if (!starts_with_windows_drive_letter(remaining_from(p))) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
          mark_ = p + 1;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            url_.host_kind_ = base_->host_kind_;
            const auto base_first = first_segment(base_->path_);
            if (!starts_with_windows_drive_letter(remaining_from(p)) &&
                is_normalized_windows_drive_letter(base_first)) {
              url_.path_.push_back('/');
              url_.path_.append(base_first);
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const auto buffer = from(mark_, p);
          if (is_windows_drive_letter(buffer)) {
            // "file://C|/x" names a drive, not a host: the letter starts the path.
            begin_segment();
            // A '|' is copied as it is; end_segment turns it into ':' when kPath closes the
            // segment.
            url_.path_.append(buffer);
            state = State::kPath;
          } else if (buffer.empty()) {
            url_.host_.emplace();
            url_.host_kind_ = HostKind::kEmpty;
            state = State::kPathStart;
          } else {
            if (!set_host(buffer, error)) return std::unexpected(error);
            if (url_.host_ == "localhost") {
              url_.host_->clear();
              url_.host_kind_ = HostKind::kEmpty;
            }
            state = State::kPathStart;
          }
          --p;
        }
        break;

      case State::kPathStart:
        if (special) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url_.query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath: {
        const bool slash = c == '/' || (special && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          // Runs at the end of the input too, which is where a last "." or ".." is resolved.
          end_segment(slash);
          if (c == '?') {
            url_.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::kFragment;
          }
        } else {
          begin_segment();
          p = append_run(url_.path_, p, kPathSet, special ? '\\' : '/');
        }
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          url_.query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (c == ' ') {
          // A space right before '?' or '#' would be lost when the query or fragment is
          // removed later, so it is kept encoded.
          const int next = at(p + 1);
          url_.path_.append(next == '?' || next == '#' ? "%20" : " ");
        } else if (c != kEof) {
          append_encoded(url_.path_, static_cast<unsigned char>(c), kC0ControlSet);
        }
        break;

      case State::kQuery:
        if (c == '#') {
          url_.fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          p = append_run(*url_.query_, p, special ? kSpecialQuerySet : kQuerySet, '#');
        }
        break;

      case State::kFragment:
        // A '#' is ordinary text here: it stops the run, but the next call takes it as its first
        // byte.
        if (c != kEof) p = append_run(*url_.fragment_, p, kFragmentSet, '\0');
        break;
    }
    // Tested after the switch, so the end of the input goes through a state first; a state that
    // stepped back gets another round.
    if (p >= n) break;
  }
  return std::move(url_);
}

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  std::string storage;
  const std::string_view prepared = prepare_input(input, storage);
  return Parser(prepared, base).run();
}

// The parts are stored encoded, so they are joined as they are. The 16 covers the separators and a
// five-digit port.
std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + username_.size() + password_.size() + (host_ ? host_->size() : 0) +
              path_.size() + (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0) +
              16);
  out.append(scheme_);
  out.push_back(':');
  if (host_) {
    out.append("//");
    if (!username_.empty() || !password_.empty()) {
      out.append(username_);
      if (!password_.empty()) {
        out.push_back(':');
        out.append(password_);
      }
      out.push_back('@');
    }
    out.append(*host_);
    if (port_) {
      out.push_back(':');
      out.append(std::to_string(*port_));
    }
  } else if (!opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
    // Without this, "web+demo:/.//not-a-host/" would read back with a host.
    out.append("/.");
  }
  out.append(path_);
  if (query_) {
    out.push_back('?');
    out.append(*query_);
  }
  if (fragment_) {
    out.push_back('#');
    out.append(*fragment_);
  }
  return out;
}

void Url::set_search(std::string_view search) {
  if (search.empty()) {
    query_.reset();
    return;
  }
  // Only one '?' is removed; "?" alone leaves an empty query, which href still shows and search()
  // reports as empty.
  if (search.front() == '?') search.remove_prefix(1);
  std::string storage;
  std::string_view text = search;
  if (base::repair_utf8(search, storage)) text = storage;
  std::string query;
  query.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // Both query sets hold '#', so one in the new text is encoded and cannot begin a fragment in
    // href.
    append_encoded(query, static_cast<unsigned char>(c), special_ ? kSpecialQuerySet : kQuerySet);
  }
  query_ = std::move(query);
}

std::string Url::origin() const {
  // The inner URL is the path of the blob URL. Only http and https are followed, so the call goes
  // one level deep at most.
  if (scheme_ == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    return protocol() + "//" + host();
  }
  return "null";
}

std::string Url::host() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ':' + std::to_string(*port_);
}

std::string_view Url::pathname() const { return path_; }

std::string Url::search() const {
  // A query that is present but empty reads the same as none here; href keeps the two apart.
  if (!query_ || query_->empty()) return {};
  return '?' + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return '#' + *fragment_;
}

}  // namespace quellora::url
