// Helpers the unit tests share.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/files.h"

// A file of its own, already unlinked, open as asked.
inline int ScratchFile(const std::string& contents, int flags = O_RDONLY) {
  std::string name = testing::TempDir() + "merol-scratch-XXXXXX";
  int fd = mkstemp(&name[0]);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(WriteAll(fd, contents.data(), contents.size()));
  int reopened = open(name.c_str(), flags | O_CLOEXEC);
  EXPECT_GE(reopened, 0);
  close(fd);
  unlink(name.c_str());
  return reopened;
}
