// The choice of the hotkey's service from what the backend finds about the session.
#include "platform/hotkey_service.hpp"

#include <gtest/gtest.h>

namespace quellora::platform {
namespace {

TEST(HotkeyService, GrabOnX11PortalOnABusElseNone) {
  const struct {
    SessionKind session;
    bool session_bus;
    HotkeyService chosen;
  } rows[] = {
      // X11 grabs even with a bus: the grab answers at once and needs no desktop support.
      {SessionKind::x11, true, HotkeyService::key_grab},
      {SessionKind::x11, false, HotkeyService::key_grab},
      {SessionKind::other, true, HotkeyService::portal},
      {SessionKind::other, false, HotkeyService::none},
  };
  for (const auto& row : rows)
    EXPECT_EQ(choose_hotkey_service(row.session, row.session_bus), row.chosen)
        << static_cast<int>(row.session) << " " << row.session_bus;
}

}  // namespace
}  // namespace quellora::platform
