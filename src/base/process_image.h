// ProcessImage: the memory that holds the program's arguments and
// environment as the system shows them to others (ps, /proc/<pid>/cmdline
// and /proc/<pid>/environ). A process that stays behind after its command
// (the kept connection) overwrites it with a title, so that a password
// given with -p or in the environment is not shown for the rest of its
// life.
#pragma once

#include <string_view>

class ProcessImage {
 public:
  // From main's own argc and argv, before the environment is changed.
  ProcessImage(int argc, char** argv);

  // Overwrites the arguments and the environment's texts with title (cut to
  // what fits) followed by zeros, and empties the environment. The
  // process's own copies of what it read from there are not touched.
  void Retitle(std::string_view title);

 private:
  char* begin_ = nullptr;
  char* end_ = nullptr;
};
