#pragma once
// The name of every host command, as pages write it in window.__SHELL__.core.invoke. The
// command table, the handlers' error texts and the tests all spell a name through these.

#include <string_view>

namespace quellora::app::command {

inline constexpr std::string_view kSetActiveSadhaks = "set_active_sadhaks";
inline constexpr std::string_view kFocusShield = "focus_shield";
inline constexpr std::string_view kStashOfflineQueue = "stash_offline_queue";
inline constexpr std::string_view kTakeOfflineQueue = "take_offline_queue";
inline constexpr std::string_view kAckOfflineQueue = "ack_offline_queue";
inline constexpr std::string_view kGoogleSignInBegin = "google_sign_in_begin";
// Test builds only.
inline constexpr std::string_view kTestEcho = "test_echo";

}  // namespace quellora::app::command
