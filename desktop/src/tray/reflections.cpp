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

const std::string_view kBodhDocument = R"json({
  "attribution": "Reflection inspired by the teachings of His Holiness Shri Oramvel Ji",
  "reflections": [
    {"theme": "Mind management", "text": "The mind is a restless horse. Do not fight it at the gate; give it a better road. Turn it within, and it runs toward peace."},
    {"theme": "Brahm Gyan", "text": "Knowledge of the Self is not gathered like coins. It is seen in a moment, when the seeker stops looking outward."},
    {"theme": "Equanimity", "text": "Praise and blame are passing clouds. Let them cross the sky of your mind; the sky itself is never stained."},
    {"theme": "Devotion", "text": "Devotion is not a ritual of the hands but a turning of the heart. Offer each breath, and the offering is complete."},
    {"theme": "Meditation", "text": "Sit, be still, and watch the breath come and go. In that watching, the watcher slowly comes into view."},
    {"theme": "Sewa", "text": "Serve without keeping count. Sewa done for reward is trade; sewa done with love becomes a prayer."},
    {"theme": "Mind management", "text": "Thoughts are guests, not owners of the house. Greet them kindly, then let them leave by the door they came in."},
    {"theme": "Brahm Gyan", "text": "The light you seek in temples is the same light that sees through your eyes. Turn around and meet it."},
    {"theme": "Satsang", "text": "Keep the company of truth. As iron near a magnet takes its pull, the mind grows steady among steady hearts."},
    {"theme": "Equanimity", "text": "Gain and loss arrive together, like day and night. Stand in the middle, and neither can push you off your seat."},
    {"theme": "Inner light", "text": "A small lamp is enough to end the darkness of a room. One moment of awareness ends the night of many years."},
    {"theme": "Devotion", "text": "Love the Divine as a child loves its mother: simply, without bargains, and without waiting for a reason."},
    {"theme": "Discipline", "text": "Sit at the same hour each day. The body learns the time, the mind learns the way, and the practice carries you."},
    {"theme": "Mind management", "text": "Do not argue with a restless mind. Give it one task, the breath or the name, and let it tire of wandering."},
    {"theme": "Inner peace", "text": "Peace is not found at the end of the road. It is the road, walked one quiet step at a time, with the heart’s eyes open."},
    {"theme": "Humility", "text": "The tallest trees bend lowest when heavy with fruit. Let wisdom make you gentle, never proud of what you know."},
    {"theme": "Sewa", "text": "Hands that serve are holier than lips that pray. Find one small task today and do it as worship."},
    {"theme": "Brahm Gyan", "text": "You are not the body that tires, nor the mind that wanders. You are the awareness in which both appear."},
    {"theme": "Equanimity", "text": "When the storm rises, become the still centre of the wheel. Everything moves around it; it does not move."},
    {"theme": "Meditation", "text": "Meditation is not an escape from life. It is coming home to the one who lives it, then returning refreshed."},
    {"theme": "World peace", "text": "Peace in the world begins as peace in one heart. Sit today for yourself, and the whole world sits with you."},
    {"theme": "Devotion", "text": "Even a single flower, offered with a full heart, is dearer in the Lord’s eyes than a mountain of gold."},
    {"theme": "Mind management", "text": "The mind is a good servant and a poor master. Each morning, remind it gently who holds the reins."},
    {"theme": "Satsang", "text": "One hour in true satsang washes more dust from the mind than a whole year of solitary scrubbing."},
    {"theme": "Inner light", "text": "Close your eyes and look within. The light you find there was never lit, and so it can never go out."},
    {"theme": "Discipline", "text": "Discipline is love that keeps its promise. Return to the seat tomorrow, even if today the mind would not settle."},
    {"theme": "Equanimity", "text": "Do not lean toward pleasure or away from pain. Sit upright in the centre, and watch both pass like weather."},
    {"theme": "Gratitude", "text": "Gratitude turns what we have into enough. Begin and end each sadhna with thanks."},
    {"theme": "Brahm Gyan", "text": "The wave searches the ocean for water. Stop searching, see what you are made of, and rest as the sea."},
    {"theme": "Sewa", "text": "Sewa polishes the ego until it no longer shines. In serving others quietly, the server slowly disappears."},
    {"theme": "Inner peace", "text": "Peace does not need the world to be quiet. It needs only your willingness to rest in today’s single breath."},
    {"theme": "Devotion", "text": "Let every task be a garland placed at the feet of the Divine. Then even sweeping the floor becomes worship."},
    {"theme": "Meditation", "text": "Begin with ten minutes of silence. Let them become twenty, then sixty, until the silence begins to sit with you."}
  ]
})json";

base::Result<Bodh> read_bodh(std::string_view document) {
  // The JSON reader keeps the last of two equal keys; the names seen in each open object are
  // tracked here so that a repeated key is refused instead.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  const Json::parser_callback_t watch = [&](int /*depth*/, Json::parse_event_t event,
                                            Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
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
  if (count == 0) return std::nullopt;
  const auto since_epoch = now.time_since_epoch();
  if (since_epoch < system_clock::duration::zero()) return std::nullopt;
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
  const auto bodh = read_bodh(kBodhDocument);
  if (!bodh) return;
  const auto notice = todays_reflection(*bodh, now);
  if (!notice) return;
  (void)app.notifications().show(notice->title, notice->body);
}

}  // namespace quellora::tray
