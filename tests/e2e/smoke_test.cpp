/*
 * Runs Merol once, with --version alone.
 */
#include <gtest/gtest.h>

#include "support/harness.h"

// The text must match exactly, newline included.
TEST(Run, VersionAndMissingClock) {
  Outcome version = RunMerol({{"--version"}});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Merol 0.C (merol 0.12)\n");
}
