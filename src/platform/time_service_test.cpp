/*
 * Checks JudgeW32Time row by row against a table of hand-built service configurations, so that no
 * real service is asked.
 */
#include "platform/time_service.h"

#include <gtest/gtest.h>

namespace platform {

namespace {

using Start = W32TimeConfig::Start;

TEST(JudgeW32Time, ByItsConfigurationNotOnlyWhetherItRuns) {
  struct Case {
    const char* name;
    W32TimeConfig config;
    TimeService judged;
  };
  // The values in braces follow the order of the fields: installed, running, start, triggered,
  // noSync. So {true, false, Start::kOnDemand, true, false} is a stopped service with a trigger
  // and gives kWillKeep; without the trigger the same row gives kNone.
  const Case cases[] = {
      {"not installed", {false, false, Start::kUnknown, false, false}, TimeService::kNone},
      {"running", {true, true, Start::kOnDemand, true, false}, TimeService::kKeeping},
      {"running, configuration unreadable",
       {true, true, Start::kUnknown, false, false},
       TimeService::kKeeping},
      {"running NoSync", {true, true, Start::kAutomatic, false, true}, TimeService::kNone},
      // A stock Windows outside a domain: manual, started on a trigger.
      {"stopped, trigger start", {true, false, Start::kOnDemand, true, false}, TimeService::kWillKeep},
      {"stopped, automatic", {true, false, Start::kAutomatic, false, false}, TimeService::kWillKeep},
      {"stopped, trigger start, NoSync", {true, false, Start::kOnDemand, true, true}, TimeService::kNone},
      {"stopped, by hand only", {true, false, Start::kOnDemand, false, false}, TimeService::kNone},
      {"disabled", {true, false, Start::kDisabled, true, false}, TimeService::kNone},
      {"stopped, configuration unreadable", {true, false, Start::kUnknown, false, false}, TimeService::kNone},
  };
  // A failed row prints its name, and the loop goes on to the next.
  for (const Case& c : cases) EXPECT_EQ(JudgeW32Time(c.config), c.judged) << c.name;
}

}  // namespace

}  // namespace platform
