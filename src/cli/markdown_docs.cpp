#include "cli/markdown_docs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/write.h"
#include "cli/help.h"

namespace cli {

bool HasReferencePage(const Command& command) {
  return command.Available() && !command.IsHelpTopic();
}

namespace {

std::string LinkLine(const Command& command) {
  return "* [" + command.CommandPath() + "](" + MarkdownFileName(command) + ")\t - " +
         command.shortDescription + "\n";
}

std::string SystemError(const std::string& operation, const std::string& path) {
  return operation + " " + path + ": " + std::strerror(errno);
}

// mkdir -p: creates each missing directory of path with mode 0777 (less
// the file-creation mask).
Status MakeDirectories(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Status::Ok();
    errno = ENOTDIR;
    return Status::Error(SystemError("mkdir", path));
  }
  auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    Status parent = MakeDirectories(path.substr(0, slash));
    if (!parent.ok()) return parent;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    return Status::Error(SystemError("mkdir", path));
  }
  return Status::Ok();
}

Status WriteFile(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::Error(SystemError("open", path));
  Status written = WriteAll(fd, text);
  if (::close(fd) != 0 && written.ok()) return Status::Error(SystemError("close", path));
  if (!written.ok()) return Status::Error(written.message());
  return Status::Ok();
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

Status WritePages(Command& command, const std::string& directory) {
  for (const auto& child : command.Children()) {
    if (!HasReferencePage(*child)) continue;
    Status status = WritePages(*child, directory);
    if (!status.ok()) return status;
  }
  return WriteFile(JoinPath(directory, MarkdownFileName(command)), MarkdownPage(command));
}

}  // namespace

std::string MarkdownFileName(const Command& command) {
  std::string name = command.CommandPath();
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name + ".md";
}

std::string MarkdownPage(Command& command) {
  command.EnsureHelpFlag();
  std::string page = "## " + command.CommandPath() + "\n\n";
  page += command.shortDescription + "\n\n";
  if (!command.longDescription.empty()) {
    page += "### Synopsis\n\n" + command.longDescription + "\n\n";
  }
  if (command.Runnable()) page += "```\n" + command.UseLine() + "\n```\n\n";
  if (!command.example.empty()) page += "### Examples\n\n```\n" + command.example + "\n```\n\n";
  std::vector<Flag*> local = command.LocalFlags();
  if (AnyVisibleFlag(local)) page += "### Options\n\n```\n" + FlagTable(local) + "```\n\n";
  std::vector<Flag*> inherited = command.InheritedFlags();
  if (AnyVisibleFlag(inherited)) {
    page +=
        "### Options inherited from parent commands\n\n```\n" + FlagTable(inherited) + "```\n\n";
  }
  std::string links;
  if (command.Parent()) links += LinkLine(*command.Parent());
  for (const auto& child : command.Children()) {
    if (HasReferencePage(*child)) links += LinkLine(*child);
  }
  if (!links.empty()) page += "### SEE ALSO\n\n" + links + "\n";
  return page;
}

Status WriteMarkdownTree(Command& command, const std::string& directory) {
  Status made = MakeDirectories(directory);
  if (!made.ok()) return made;
  return WritePages(command, directory);
}

}  // namespace cli
