#include "search/mailer_log.h"

#include "base/text.h"
#include "platform/files.h"
#include "search/binkd_rules.h"

const std::vector<std::string> kDefaultMailerLogs = {"binkley.log", "mailer.log", "fd.log", "max.log"};

namespace {

// The DOS test: the name exists (a link counts by what it points to).
bool Exists(const std::string& name) { return platform::NamesExistingFile(name); }

bool IsRegularFile(const std::string& name) {
  platform::FileStatus status;
  return platform::StatusOfName(name, &status) && status.regular;
}

// DOS names ignore case: BINKLEY.LOG and binkley.log both count. Where
// several differ only in case, the exact lower-case name wins when it
// exists (a dangling link does not), then the first regular file in byte
// order.
std::string FindIgnoringCase(const std::vector<std::string>& entries, const std::string& lower) {
  std::string first;
  for (const std::string& entry : entries) {
    if (!EqualsIgnoringCase(entry, lower)) continue;
    if (entry == lower) {
      if (Exists(entry)) return entry;
      continue;
    }
    if (first.empty() && IsRegularFile(entry)) first = entry;
  }
  return first;
}

}  // namespace

std::string DiscoverMailerLog(const std::vector<std::string>& names) {
  std::vector<std::string> entries = platform::NamesInDirectory();
  for (const std::string& name : names) {
    std::string found = FindIgnoringCase(entries, name);
    if (!found.empty()) return found;
  }
  return "";
}

std::string BinkdMailerLog() {
  std::string found = DiscoverMailerLog({kBinkdMailerLog});
  return found.empty() ? kBinkdMailerLog : found;
}
