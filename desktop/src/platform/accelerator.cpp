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

std::optional<Accelerator::Modifier> modifier_named(std::string_view name) {
  for (const auto& [text, modifier] : kModifiers)
    if (text == name) return modifier;
  // "Meta" is the Super key on Linux.
  if (name == "meta") return Accelerator::super;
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
    } else if (const auto key = key_named(name)) {
      if (have_key) return invalid("more than one key");
      accelerator.key = *key;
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
