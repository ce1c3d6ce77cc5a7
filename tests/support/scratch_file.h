// Helpers the unit tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"

enum class ScratchAccess { kRead, kWrite, kReadWrite };

// A file of its own, holding the contents, open as asked (for reading and
// writing at its start). Its name goes when the test is done with it: at
// once, or where *name is asked for, when the test removes it.
inline platform::FileHandle ScratchFile(const std::string& contents,
                                        ScratchAccess access = ScratchAccess::kRead,
                                        std::string* name = nullptr) {
  std::string made;
  platform::FileHandle file = platform::CreateFileBeside(testing::TempDir() + "merol-scratch", &made);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_TRUE(WriteAll(file, contents.data(), contents.size()));
  if (access == ScratchAccess::kReadWrite) {
    EXPECT_TRUE(platform::Rewind(file));
  } else {
    platform::CloseFile(file);
    file = access == ScratchAccess::kRead ? platform::OpenForReading(made)
                                          : platform::OpenForAppending(made).file;
    EXPECT_TRUE(file.IsOpen());
  }
  if (name)
    *name = made;
  else
    platform::RemoveFile(made);
  return file;
}
