#pragma once
// The backend contract: the cases every desktop backend passes, written once against the
// platform interfaces and run over each backend through its BackendDriver. A backend's test
// instantiates them: INSTANTIATE_TEST_SUITE_P(Gtk, BackendContract, ::testing::Values(factory)).

#include <gtest/gtest.h>

#include <string>

#include "contract/backend_driver.hpp"

namespace quellora::testing {

class BackendContract : public ::testing::TestWithParam<DriverFactory> {};

// Names the one instantiation of a test program plainly ("Gtk/BackendContract.X/backend").
inline std::string backend_name(const ::testing::TestParamInfo<DriverFactory>&) {
  return "backend";
}

}  // namespace quellora::testing
