// Accelerator texts such as "CommandOrControl+Shift+S": modifiers first, then exactly one key,
// joined by "+", names compared without regard to case.

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "platform/services.hpp"

namespace quellora::platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The platform's command key is Control here, so every "command" spelling lands on Control.
constexpr std::array<std::pair<std::string_view, Accelerator::Modifier>, 12> kModifiers{{
    {"commandorcontrol", Accelerator::control},
    {"cmdorctrl", Accelerator::control},
    {"commandorctrl", Accelerator::control},
    {"cmdorcontrol", Accelerator::control},
    {"control", Accelerator::control},
    {"ctrl", Accelerator::control},
    {"command", Accelerator::control},
    {"cmd", Accelerator::control},
    {"shift", Accelerator::shift},
    {"alt", Accelerator::alt},
    {"option", Accelerator::alt},
    {"super", Accelerator::super},
}};

// Named keys, by their lower-case accelerator name, with the toolkit's key name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 35> kNamedKeys{{
    {"space", "space"},
    {"tab", "Tab"},
    {"enter", "Return"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
    {"equal", "equal"},
    {"comma", "comma"},
    {"period", "period"},
    {"slash", "slash"},
    {"backslash", "backslash"},
    {"semicolon", "semicolon"},
    {"quote", "apostrophe"},
    {"backquote", "grave"},
    {"bracketleft", "bracketleft"},
    {"bracketright", "bracketright"},
    {"printscreen", "Print"},
    {"numlock", "Num_Lock"},
}};

std::optional<Accelerator::Modifier> modifier_named(std::string_view name) {
  for (const auto& [text, modifier] : kModifiers)
    if (text == name) return modifier;
  // "Meta" is the Super key on Linux.
  if (name == "meta") return Accelerator::super;
  return std::nullopt;
}

std::optional<std::string> key_named(std::string_view name) {
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    if (std::isalnum(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    return std::nullopt;
  }
  if (name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (name[1] != '0' && number >= 1 && number <= 24) return "F" + std::to_string(number);
    return std::nullopt;
  }
  for (const auto& [text, key] : kNamedKeys)
    if (text == name) return std::string(key);
  return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  const auto invalid = [&](std::string_view why) {
    return fail("invalid accelerator \"" + std::string(text) + "\": " + std::string(why));
  };
  if (text.empty()) return invalid("empty");

  Accelerator accelerator;
  bool have_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (part.empty()) return invalid("empty part");
    const std::string name = lower(part);

    if (const auto modifier = modifier_named(name)) {
      if (have_key) return invalid("modifier after the key");
      accelerator.modifiers |= *modifier;
    } else if (auto key = key_named(name)) {
      if (have_key) return invalid("more than one key");
      accelerator.key = std::move(*key);
      have_key = true;
    } else {
      return invalid("unknown name \"" + std::string(part) + "\"");
    }

    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return invalid("no key");
  return accelerator;
}

}  // namespace quellora::platform
