// The activity log: appended by every run given /L, never read back.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct ActivityLog {
  std::FILE* stream = nullptr;
  std::string name;
};

constexpr const char* kVersionLabel = "Merol 0.C";

struct Run;

// Opens the log named behind /L for appending, or ends the run (6 or 2).
void OpenActivityLog(Run& run, int index, const std::string& name);

// Writes record text while the log is active. Each "\n" is stored as "\r\n",
// as the DOS installations' logs hold it.
void Record(const Run& run, std::string_view text);

// A record that ends the run: its text (ending "^ End Merol ") and the stamp.
void CloseRecord(Run& run, std::string_view text);
