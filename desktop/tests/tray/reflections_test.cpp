// Zade Vevo: the built-in document, reading it, and which reflection each UTC day shows.

#include <gtest/gtest.h>

#include "support/fake_host.hpp"
#include "tray/reflections.hpp"

namespace quellora::testing {
namespace {

using namespace std::chrono;

system_clock::time_point utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(Reflections, BuiltInDocument) {
  const auto bodh = tray::read_bodh(tray::reflections_json());
  ASSERT_TRUE(bodh) << bodh.error().message;
  EXPECT_EQ(bodh->attribution,
            "Reflection inspired by the teachings of His Holiness Shri Oramvel Ji");
  const char* themes[] = {"Mind management",
                          "Brahm Gyan",
                          "Equanimity",
                          "Devotion",
                          "Meditation",
                          "Sewa",
                          "Mind management",
                          "Brahm Gyan",
                          "Satsang",
                          "Equanimity",
                          "Inner light",
                          "Devotion",
                          "Discipline",
                          "Mind management",
                          "Inner peace",
                          "Humility",
                          "Sewa",
                          "Brahm Gyan",
                          "Equanimity",
                          "Meditation",
                          "World peace",
                          "Devotion",
                          "Mind management",
                          "Satsang",
                          "Inner light",
                          "Discipline",
                          "Equanimity",
                          "Gratitude",
                          "Brahm Gyan",
                          "Sewa",
                          "Inner peace",
                          "Devotion",
                          "Meditation"};
  ASSERT_EQ(bodh->reflections.size(), std::size(themes));
  int typographic_apostrophes = 0;
  for (std::size_t i = 0; i < bodh->reflections.size(); ++i) {
    const auto& [theme, text] = bodh->reflections[i];
    EXPECT_EQ(theme, themes[i]) << i;
    EXPECT_GE(code_points(text), 75u) << i;
    EXPECT_LE(code_points(text), 124u) << i;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << i;
    EXPECT_EQ(text.find('\''), std::string::npos) << i;
    typographic_apostrophes += text.find("\u2019") != std::string::npos;
  }
  EXPECT_EQ(typographic_apostrophes, 3);
  EXPECT_EQ(bodh->reflections[0].text,
            "The mind is a restless horse. Do not fight it at the gate; give it a better road. "
            "Turn it within, and it runs toward peace.");
  EXPECT_EQ(bodh->reflections[27].text,
            "Gratitude turns what we have into enough. Begin and end each sadhna with thanks.");
  EXPECT_NE(bodh->reflections[0].text, bodh->reflections[6].text);
}

TEST(Reflections, ReadingRequiresBothKeysAndRefusesRepeatedOnes) {
  const struct {
    const char* document;
    bool ok;
  } cases[] = {
      {R"({"attribution":"a","reflections":[{"theme":"t","text":"x","mood":1}],"v":2})", true},
      {R"({"attribution":"a","reflections":[]})", true},
      {R"({"reflections":[]})", false},
      {R"({"attribution":"a"})", false},
      {R"({"attribution":"a","reflections":[{"theme":"t"}]})", false},
      {R"({"attribution":"a","reflections":[{"text":"x"}]})", false},
      {R"({"attribution":"a","reflections":[{"theme":"t","text":7}]})", false},
      {R"({"attribution":"a","reflections":[{"theme":"t","text":"x","text":"y"}]})", false},
      {R"({"attribution":"a","attribution":"b","reflections":[]})", false},
      {R"({"attribution":"a","reflections":[{"theme":"t","text":"x"},{"theme":"t","text":"x"}]})",
       true},
      {R"({"attribution":"a","reflections":{}})", false},
      {R"([])", false},
      {R"({"attribution":"a","reflections":[])", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tray::read_bodh(c.document).has_value(), c.ok) << c.document;
}

TEST(Reflections, OnePerUtcDay) {
  const std::size_t n = 33;
  EXPECT_EQ(tray::reflection_position(utc(2025, 1, 1), n), 25u);
  EXPECT_EQ(tray::reflection_position(utc(2025, 1, 1, 23, 59, 59), n), 25u);
  EXPECT_EQ(tray::reflection_position(utc(1970, 1, 1), n), 0u);
  EXPECT_EQ(tray::reflection_position(utc(1970, 1, 1, 23, 59, 59), n), 0u);
  EXPECT_EQ(tray::reflection_position(utc(1970, 1, 2), n), 1u);
  EXPECT_EQ(tray::reflection_position(utc(1970, 2, 2), n), 32u);  // day 32
  EXPECT_EQ(tray::reflection_position(utc(1970, 2, 3), n), 0u);   // day 33
  EXPECT_EQ(tray::reflection_position(utc(1969, 12, 31, 23, 59, 59), n), std::nullopt);
  EXPECT_EQ(tray::reflection_position(system_clock::time_point(-nanoseconds(1)), n), std::nullopt);
  EXPECT_EQ(tray::reflection_position(utc(2025, 1, 1), 0), std::nullopt);
}

TEST(Reflections, NotificationTitleAndBody) {
  const auto bodh = *tray::read_bodh(tray::reflections_json());
  const auto notice = tray::todays_reflection(bodh, utc(2025, 1, 1, 12));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, "📖 Today's Zade Vevo · Discipline");
  EXPECT_EQ(notice->body, bodh.reflections[25].text +
                              "\n— Reflection inspired by the teachings of His Holiness Shri "
                              "Oramvel Ji");
  EXPECT_EQ(std::ranges::count(notice->body, '\n'), 1);
}

TEST(Reflections, ShownThroughTheNotificationServiceOrNotAtAll) {
  FakeHost host;
  tray::show_todays_reflection(host.app, utc(1970, 1, 1, 5, 30));
  ASSERT_EQ(host.app.calls().size(), 1u);
  EXPECT_EQ(host.app.calls()[0],
            "notify 📖 Today's Zade Vevo · Mind management | The mind is a restless horse. Do "
            "not fight it at the gate; give it a better road. Turn it within, and it runs toward "
            "peace.\n— Reflection inspired by the teachings of His Holiness Shri Oramvel Ji");

  host.app.clear_calls();
  tray::show_todays_reflection(host.app, utc(1969, 7, 20));
  EXPECT_TRUE(host.app.calls().empty());

  host.app.fake_notifications().fail("show");
  tray::show_todays_reflection(host.app, utc(2025, 1, 1));  // a failure stays silent
}

}  // namespace
}  // namespace quellora::testing
