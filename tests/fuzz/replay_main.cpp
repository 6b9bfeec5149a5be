// Replays fuzz targets' corpora without libFuzzer. Every target is in this
// one program (fuzz_replay), so that the test build compiles the driver and
// links a sanitized program once rather than once a target.
//
//   fuzz_replay TARGET PATH...
//
// Each file named, or each file of each directory named, goes to TARGET's
// LLVMFuzzerTestOneInput once, as libFuzzer would give it, after the
// target's LLVMFuzzerInitialize where it has one. Built with the sanitized
// test build (tests/CMakeLists.txt), so every input that once found a fault
// is checked again on every run, without a clang build of its own; fuzzing
// for new inputs is tests/fuzz/run's.
//
// The test build compiles each fuzz_<target>.cpp with its entry points
// renamed after the target (FuzzOneInput_<target>, FuzzInitialize_<target>)
// and writes fuzz_replay_targets.inc, a FUZZ_TARGET(<target>) line for each
// target of tests/fuzz/targets.cmake.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The initializer is weak: a target without one leaves it null, and only a
// target that has one changes the process (its working directory, its
// environment) before its own inputs.
#define FUZZ_TARGET(name)                                                         \
  extern "C" int FuzzOneInput_##name(const std::uint8_t* data, std::size_t size); \
  extern "C" int FuzzInitialize_##name(int* argc, char*** argv) __attribute__((weak));
#include "fuzz_replay_targets.inc"
#undef FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  int (*testOneInput)(const std::uint8_t* data, std::size_t size);
  int (*initialize)(int* argc, char*** argv);
};

#define FUZZ_TARGET(name) {#name, FuzzOneInput_##name, FuzzInitialize_##name},
const FuzzTarget kTargets[] = {
#include "fuzz_replay_targets.inc"
};
#undef FUZZ_TARGET

const FuzzTarget* FindTarget(const char* name) {
  for (const FuzzTarget& target : kTargets) {
    if (std::strcmp(target.name, name) == 0) return &target;
  }
  return nullptr;
}

// The files of path: itself, or those of the directory, in name order.
std::vector<std::string> Inputs(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode)) return {path};
  std::vector<std::string> files;
  if (DIR* directory = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") files.push_back(path + "/" + name);
    }
    ::closedir(directory);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void Usage() {
  std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\ntargets:");
  for (const FuzzTarget& target : kTargets) std::fprintf(stderr, " %s", target.name);
  std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  const FuzzTarget* target = argc >= 3 ? FindTarget(argv[1]) : nullptr;
  if (target == nullptr) {
    Usage();
    return 2;
  }
  // The target's arguments are the paths, after its name in argv[0].
  int targetArgc = argc - 1;
  char** targetArgv = argv + 1;
  if (target->initialize != nullptr) target->initialize(&targetArgc, &targetArgv);
  std::size_t replayed = 0;
  for (int i = 1; i < targetArgc; ++i) {
    const std::vector<std::string> files = Inputs(targetArgv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "replay: no inputs at %s\n", targetArgv[i]);
      return 1;
    }
    for (const std::string& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      target->testOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::printf("replayed %zu inputs of %s\n", replayed, target->name);
  return 0;
}
