/*
 * Turns the embedded reflections document into one notification per UTC day.
 * show_todays_reflection parses the document afresh on each call, todays_reflection picks the
 * entry by day number, and the result goes to the notification service. Nothing is stored between
 * calls, so the same day and document give the same text.
 */
#include "tray/reflections.hpp"

#include <set>

#include "base/json.hpp"

namespace quellora::tray {

namespace {

using base::Json;

// Reads a required string member.
base::Result<std::string> required_string(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return base::fail(std::string("missing field `") + key + "`");
  if (!it->is_string()) return base::fail(std::string("field `") + key + "` is not a string");
  return it->get<std::string>();
}

}  // namespace

base::Result<Bodh> read_bodh(std::string_view document) {
  // The JSON reader keeps the last of two equal keys; the names seen in each open object are
  // tracked here so that a repeated key is refused instead.
  std::vector<std::set<std::string>> open_objects;
  // Only recorded by the callback, which has no way to return an error of its own; it is tested
  // once parsing has ended.
  bool duplicate = false;
  const Json::parser_callback_t watch = [&](int /*depth*/, Json::parse_event_t event,
                                            Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty()) {
      // Just the innermost open object is searched, so {"a":{"a":1}} passes while {"a":1,"a":2} is
      // refused. This holds at every depth, also inside members that are otherwise ignored.
      if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
  // With exceptions off, malformed input yields a discarded value, which has to be ruled out
  // before the root is used.
  const Json root = Json::parse(document, watch, /*allow_exceptions=*/false);
  if (root.is_discarded()) return base::fail("the reflections are not JSON");
  if (duplicate) return base::fail("a key is given twice in the reflections");
  if (!root.is_object()) return base::fail("the reflections are not an object");

  Bodh bodh;
  bodh.attribution = TRY(required_string(root, "attribution"));

  const auto list = root.find("reflections");
  if (list == root.end()) return base::fail("missing field `reflections`");
  if (!list->is_array()) return base::fail("field `reflections` is not an array");
  for (const Json& item : *list) {
    if (!item.is_object()) return base::fail("a reflection is not an object");
    std::string theme = TRY(required_string(item, "theme"));
    bodh.reflections.push_back({std::move(theme), TRY(required_string(item, "text"))});
  }
  return bodh;
}

std::optional<std::size_t> reflection_position(std::chrono::system_clock::time_point now,
                                               std::size_t count) {
  using namespace std::chrono;
  // Also keeps the modulo below from dividing by zero.
  if (count == 0) return std::nullopt;
  const auto since_epoch = now.time_since_epoch();
  // A negative count of seconds would wrap to a huge number in the unsigned cast below.
  if (since_epoch < system_clock::duration::zero()) return std::nullopt;
  // Whole days, rounded down: 1728000000 seconds is day 20000, and with 7 reflections 20000 % 7
  // gives position 1. The position moves on at midnight UTC, and changing the number of
  // reflections shifts which one falls on a given day.
  const auto day = static_cast<std::uint64_t>(duration_cast<seconds>(since_epoch).count()) / 86400;
  return static_cast<std::size_t>(day % count);
}

std::optional<ReflectionNotice> todays_reflection(const Bodh& bodh,
                                                  std::chrono::system_clock::time_point now) {
  const auto position = reflection_position(now, bodh.reflections.size());
  if (!position) return std::nullopt;
  const Reflection& today = bodh.reflections[*position];
  return ReflectionNotice{"\U0001F4D6 Today's Zade Vevo \u00B7 " + today.theme,
                          today.text + "\n\u2014 " + bodh.attribution};
}

void show_todays_reflection(platform::Application& app, std::chrono::system_clock::time_point now) {
  const auto bodh = read_bodh(reflections_json());
  if (!bodh) return;
  const auto notice = todays_reflection(*bodh, now);
  if (!notice) return;
  (void)app.notifications().show(notice->title, notice->body);
}

}  // namespace quellora::tray
