#include "base/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

bool WriteAll(int fd, const char* data, size_t size) { return WriteWhatFits(fd, data, size) == size; }

size_t WriteWhatFits(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t written = write(fd, data + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  return done;
}

ssize_t ReadSome(int fd, char* buffer, size_t size) {
  ssize_t count;
  do count = read(fd, buffer, size);
  while (count < 0 && errno == EINTR);
  return count;
}

ssize_t ReadSomeAt(int fd, char* buffer, size_t size, off_t offset) {
  ssize_t count;
  do count = pread(fd, buffer, size, offset);
  while (count < 0 && errno == EINTR);
  return count;
}

void MakePageAligned(PageAlignedBuffer& buffer, size_t size) {
  constexpr size_t kPageBytes = 4096;
  buffer.storage.resize(size + kPageBytes);
  uintptr_t start = reinterpret_cast<uintptr_t>(buffer.storage.data());
  buffer.data = buffer.storage.data() + (kPageBytes - start % kPageBytes) % kPageBytes;
  buffer.size = size;
}

bool NamesExistingFile(const std::string& name) {
  struct stat info;
  return !name.empty() && stat(name.c_str(), &info) == 0;
}

std::vector<std::string> NamesInDirectory() {
  std::vector<std::string> names;
  DIR* directory = opendir(".");
  if (!directory) return names;
  while (dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveOwnRegularFile(const std::string& name) {
  struct stat info;
  if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
    unlink(name.c_str());
}
