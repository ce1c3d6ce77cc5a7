// The file services' contract, the same on every system: the stages above
// rely on each of these.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {

namespace {

// A directory of the test's own, the current one while the test runs.
class InScratchDirectory : public ::testing::Test {
 protected:
  // Saves the current directory before moving, since TearDown has to go back to it. The process id
  // in the name keeps simultaneous runs apart; what an earlier run with the same id left is
  // removed first, so each test starts in an empty directory.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("merol-files-" + std::to_string(ProcessId()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Goes back first: Windows does not remove a directory that is a process's current one.
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path saved_, dir_;
};

using Files = InScratchDirectory;
using LockFile = InScratchDirectory;

// Makes one call to ReadSomeAt, then cuts the text to the bytes that came: asked for 100 where 6
// stand, it gives 6. A negative count gives an empty text, the same as the end of the file.
std::string ReadAt(FileHandle file, uint64_t offset, size_t size) {
  std::string text(size, '\0');
  int64_t count = ReadSomeAt(file, &text[0], size, offset);
  text.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return text;
}

std::string ReadOn(FileHandle file, size_t size) {
  std::string text(size, '\0');
  int64_t count = ReadSome(file, &text[0], size);
  text.resize(count > 0 ? static_cast<size_t>(count) : 0);
  return text;
}

void Write(FileHandle file, const std::string& text) {
  // A fatal assertion leaves only this function: the calling test is marked failed yet goes on.
  ASSERT_EQ(WriteWhatFits(file, text.data(), text.size()), text.size());
}

TEST_F(Files, CreatedExclusivelyAndBesideTheirTarget) {
  FileHandle first = CreateNewFile("record");
  ASSERT_TRUE(first.IsOpen());
  // Cleared so that the EEXIST below can only come from the second creation.
  errno = 0;
  EXPECT_FALSE(CreateNewFile("record").IsOpen());
  EXPECT_EQ(errno, EEXIST);
  std::string a, b;
  FileHandle besideA = CreateFileBeside("record", &a), besideB = CreateFileBeside("record", &b);
  ASSERT_TRUE(besideA.IsOpen() && besideB.IsOpen());
  // Only the length of the ending is fixed: 7 for "record." and 6 more make 13.
  EXPECT_EQ(a.size(), std::string("record.XXXXXX").size());
  EXPECT_EQ(a.compare(0, 7, "record."), 0);
  EXPECT_NE(a, b);
  // Pointers, so that CloseFile works on the handles themselves and first reads as closed
  // afterwards.
  for (FileHandle* file : {&first, &besideA, &besideB}) EXPECT_TRUE(CloseFile(*file));
  EXPECT_FALSE(first.IsOpen());
  // The names are expected in sorted order; which of a and b sorts first is not known beforehand,
  // hence min and max.
  EXPECT_EQ(NamesInDirectory(),
            (std::vector<std::string>{".", "..", "record", std::min(a, b), std::max(a, b)}));
}

// Reads at a place, reads on and writes share a file: a read at a place
// moves neither.
TEST_F(Files, AReadAtAPlaceLeavesTheFilesPlace) {
  FileHandle file = CreateNewFile("log");
  ASSERT_TRUE(file.IsOpen());
  Write(file, "abcdef");
  EXPECT_EQ(ReadAt(file, 0, 100), "abcdef");
  Write(file, "gh");  // goes on where the writes stood
  EXPECT_EQ(ReadAt(file, 0, 100), "abcdefgh");
  EXPECT_EQ(CurrentPlace(file), 8);
  ASSERT_TRUE(Rewind(file));
  EXPECT_EQ(ReadOn(file, 2), "ab");
  EXPECT_EQ(ReadAt(file, 5, 100), "fgh");
  EXPECT_EQ(ReadAt(file, 8, 100), "");
  // Still 2, where ReadOn stopped, though the reads between began at 5 and at the end, 8.
  EXPECT_EQ(CurrentPlace(file), 2);
  EXPECT_EQ(ReadOn(file, 2), "cd");
  CloseFile(file);
}

// Two appenders never write over each other, and an entry cut short can be
// taken back through a handle that only appends.
TEST_F(Files, AppendedAndTakenBack) {
  FileHandle one = OpenForAppending("MEROL.LOG").file, two = OpenForAppending("MEROL.LOG").file;
  ASSERT_TRUE(one.IsOpen() && two.IsOpen());
  Write(one, "first\n");
  Write(two, "second\n");
  Write(one, "third\n");
  // 6 + 7 + 6 bytes: the other handle's 7 count too, as the append went to the file's end and not
  // to 6, where this handle last stopped.
  EXPECT_EQ(CurrentPlace(one), 19);  // where its last write ended
  FileStatus status;
  ASSERT_TRUE(StatusOfFile(one, &status));
  EXPECT_TRUE(status.regular);
  EXPECT_EQ(status.size, 19);
  // 13 is 6 + 7: the cut falls just before "third" and keeps what the other handle appended.
  EXPECT_TRUE(TruncateFile(one, 13));
  EXPECT_TRUE(SyncFileData(one));
  CloseFile(one);
  CloseFile(two);
  FileHandle reading = OpenForReading("MEROL.LOG");
  EXPECT_EQ(ReadOn(reading, 100), "first\nsecond\n");
  CloseFile(reading);
}

TEST_F(Files, RefusalsSayWhatStandsThere) {
  std::filesystem::create_directory("logs");
  // A name taken by a directory and a name that is absent both give a closed handle; missing tells
  // them apart.
  OpenedFile directory = OpenRegularFile("logs", LinkRule::kNeverFollow);
  EXPECT_FALSE(directory.file.IsOpen());
  EXPECT_FALSE(directory.missing);
  EXPECT_EQ(directory.reason, "Is a directory");
  OpenedFile missing = OpenRegularFile("binkley.log", LinkRule::kFollowUnlessPlanted);
  EXPECT_FALSE(missing.file.IsOpen());
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.reason, "No such file or directory");
  OpenedFile appending = OpenForAppending("logs");
  EXPECT_FALSE(appending.file.IsOpen());
  EXPECT_EQ(appending.reason, "Is a directory");
  std::string temporary, reason;
  EXPECT_FALSE(CreateReplacement("logs", &temporary, &reason).IsOpen());
  EXPECT_EQ(reason, "Is a directory");
  FileHandle file = CreateNewFile("record");
  CloseFile(file);
  errno = 0;
  EXPECT_FALSE(RenameOver("record", "logs"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(LookUpName("record"), 0);
  EXPECT_EQ(LookUpName("logs"), 0);
  EXPECT_EQ(LookUpName("nothing"), ENOENT);
  EXPECT_FALSE(NamesExistingFile("nothing"));
}

// A rename carries the file, and its identity, to the new name in one step.
TEST_F(Files, OneFileOneIdentity) {
  std::string temporary;
  FileHandle old = CreateNewFile("lastclok.fil");
  Write(old, "1797990000");
  CloseFile(old);
  FileHandle fresh = CreateFileBeside("lastclok.fil", &temporary);
  Write(fresh, "1797996775");
  FileStatus before, after, replaced, open;
  // All three are taken while both files exist, so that their identities must differ; a file
  // system may give a removed file's identity to a new one.
  ASSERT_TRUE(StatusOfFile(fresh, &open));
  ASSERT_TRUE(StatusOfName(temporary, &before));
  ASSERT_TRUE(StatusOfName("lastclok.fil", &replaced));
  EXPECT_TRUE(open.identity == before.identity);
  EXPECT_TRUE(before.identity != replaced.identity);
  CloseFile(fresh);
  ASSERT_TRUE(RenameOver(temporary, "lastclok.fil"));
  ASSERT_TRUE(StatusOfName("lastclok.fil", &after));
  EXPECT_TRUE(after.identity == before.identity);
  // Old and new contents are both ten bytes long, so it is the identity above that shows which
  // file is there now.
  EXPECT_EQ(after.size, 10);
  EXPECT_EQ(LookUpName(temporary), ENOENT);
  EXPECT_TRUE(RemoveFile("lastclok.fil"));
  EXPECT_FALSE(RemoveFile("lastclok.fil"));
  EXPECT_EQ(errno, ENOENT);
}

// What a killed run left is removed only where it is a plain file of ours.
TEST_F(Files, LeftFilesOfOursGo) {
  FileHandle left = CreateNewFile("mrolAA.AAA");
  CloseFile(left);
  std::filesystem::create_directory("mrolAA.AAB");
  // A plain file, a directory and a name that is not there. The test takes no result from the
  // calls, so it looks the names up afterwards.
  RemoveOwnRegularFile("mrolAA.AAA");
  RemoveOwnRegularFile("mrolAA.AAB");
  RemoveOwnRegularFile("mrolAA.AAC");
  EXPECT_EQ(LookUpName("mrolAA.AAA"), ENOENT);
  EXPECT_EQ(LookUpName("mrolAA.AAB"), 0);
}

TEST_F(LockFile, OneHolderAtATime) {
  // Both opens are made by one process, so the lock has to belong to the open file, not to the
  // process, for the second to be refused.
  OpenedLock first = OpenLockFile("lastclok.lck"), second = OpenLockFile("lastclok.lck");
  ASSERT_TRUE(first.file.IsOpen() && second.file.IsOpen()) << first.reason << second.reason;
  EXPECT_EQ(TryLockFile(first.file), 0);
  EXPECT_EQ(TryLockFile(second.file), EWOULDBLOCK);
  // Closing the holder is what releases the lock; no separate unlock is made.
  CloseFile(first.file);
  EXPECT_EQ(TryLockFile(second.file), 0);
  CloseFile(second.file);
  std::filesystem::create_directory("lock");
  OpenedLock directory = OpenLockFile("lock");
  EXPECT_FALSE(directory.file.IsOpen());
  EXPECT_EQ(directory.reason, "Is a directory");
}

// A failure reads the same on every system.
TEST(ErrorText, TheSameWordsEverywhere) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {EPERM, "Operation not permitted"},   {ENOENT, "No such file or directory"},
      {EIO, "Input/output error"},          {EACCES, "Permission denied"},
      {EBUSY, "Device or resource busy"},   {EEXIST, "File exists"},
      {EISDIR, "Is a directory"},           {ENOSPC, "No space left on device"},
      {ENAMETOOLONG, "File name too long"}, {ENOMEM, "Cannot allocate memory"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.error), c.text) << c.error;
}

}  // namespace

}  // namespace platform
