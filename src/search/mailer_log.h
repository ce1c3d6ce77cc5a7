// Which file is the mailer log when the command line names none.
#pragma once

#include <string>
#include <vector>

// The name a run copies from when no mailer log was found or named.
constexpr const char* kNotFoundMailerLog = "NotFound.Log";

// The DOS names, in the order they are tried.
extern const std::vector<std::string> kDefaultMailerLogs;

// The first of the names found in the current directory in any letter case,
// as the directory stores it; empty when none is there.
std::string DiscoverMailerLog(const std::vector<std::string>& names = kDefaultMailerLogs);

// Under /b: binkd's log, found in any letter case, or by its own name when
// it is missing, so that the open failure names it.
std::string BinkdMailerLog();
