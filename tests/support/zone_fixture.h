// For the links tests: local time is the platform's, by TZ, so each test
// sets the zone it reads and puts the caller's back when done.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system.h"

class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override { UseZone("UTC0"); }
  void TearDown() override { platform::SetEnvironment("TZ", hadZone_ ? savedZone_.c_str() : nullptr); }
  void UseZone(const char* zone) { platform::SetEnvironment("TZ", zone); }

 private:
  const char* saved_ = std::getenv("TZ");
  bool hadZone_ = saved_ != nullptr;
  std::string savedZone_ = saved_ ? saved_ : "";
};
