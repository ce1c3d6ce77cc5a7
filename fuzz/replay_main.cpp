// Runs a fuzz harness once on every file of the directories (or on the
// files) given, in name order, without libFuzzer: the seeds and the inputs
// that once failed are then checked by every build, on any compiler.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::string current;

// A broken invariant aborts: name the input that broke it.
void NameTheInput(int) {
  const char* before = "replay: the input was ";
  (void)!write(STDERR_FILENO, before, std::strlen(before));
  (void)!write(STDERR_FILENO, current.data(), current.size());
  (void)!write(STDERR_FILENO, "\n", 1);
  signal(SIGABRT, SIG_DFL);
  raise(SIGABRT);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The plain files of a directory, sorted; false when it cannot be read.
bool FilesIn(const std::string& directory, std::vector<std::string>& files) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string path = directory + "/" + entry->d_name;
    struct stat info;
    if (entry->d_name[0] != '.' && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      files.push_back(path);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return true;
}

bool ReadInput(const std::string& path, std::string& data) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, got);
  bool read = !std::ferror(file);
  std::fclose(file);
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus directory or input>...\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!IsDirectory(argv[i])) {
      inputs.push_back(argv[i]);
    } else if (!FilesIn(argv[i], inputs)) {
      std::fprintf(stderr, "replay: can't read %s: %s\n", argv[i], std::strerror(errno));
      return 1;
    }
  }
  signal(SIGABRT, NameTheInput);
  for (const std::string& input : inputs) {
    std::string data;
    if (!ReadInput(input, data)) {
      std::fprintf(stderr, "replay: can't read %s: %s\n", input.c_str(), std::strerror(errno));
      return 1;
    }
    current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs\n");
    return 1;
  }
  std::printf("replay: %zu inputs passed\n", inputs.size());
  return 0;
}
