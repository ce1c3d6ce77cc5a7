// The working copy: the mailer log copied to a temporary file in the current
// directory, which the session search reads and deletes. The mailer log
// itself is only ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One block of the copy, through one buffer of one byte more.
constexpr size_t kCopyBlockBytes = 32767;
constexpr char kEndOfFileMark = 26;

// "mrolAA.AAA" for 0, "mrolAA.AAB" for 1, ..., "mrolZZ.ZZZ" for the last.
constexpr int32_t kWorkingCopyNames = 26 * 26 * 26 * 26 * 26;
std::string WorkingCopyName(int32_t index);

// Text translation of a block in place: carriage returns dropped, the data
// ending before the first end-of-file mark. Returns the new size.
size_t TranslateText(char* data, size_t size, bool* endMarkSeen);

struct Run;

// Makes the working copy and hands it to the session search, or ends the run.
void RunMailerLogStage(Run& run);
