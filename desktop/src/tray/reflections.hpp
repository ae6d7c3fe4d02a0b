#pragma once
// Zade Vevo: a fixed set of short daily reflections, one per UTC day, shown from the tray.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/application.hpp"

namespace quellora::tray {

struct Reflection {
  std::string theme;
  std::string text;
};

struct Bodh {
  std::string attribution;
  std::vector<Reflection> reflections;
};

// The reflections document built into the program (reflections.json, embedded by the build).
std::string_view reflections_json();

// Reads a reflections document. Both keys of every object are required, unknown keys are
// ignored and a key given twice in one object is an error.
base::Result<Bodh> read_bodh(std::string_view document);

// Position of the reflection for the UTC day of `now`: whole days since 1970-01-01 modulo
// `count`. Nothing for a time before 1970 or no reflections.
std::optional<std::size_t> reflection_position(std::chrono::system_clock::time_point now,
                                               std::size_t count);

struct ReflectionNotice {
  std::string title;
  std::string body;
};

// The notification for the day of `now`, or nothing when there is none to show.
std::optional<ReflectionNotice> todays_reflection(const Bodh& bodh,
                                                  std::chrono::system_clock::time_point now);

// Shows today's reflection (whatever the Focus Shield says); failures stay silent.
void show_todays_reflection(platform::Application& app, std::chrono::system_clock::time_point now =
                                                            std::chrono::system_clock::now());

}  // namespace quellora::tray
