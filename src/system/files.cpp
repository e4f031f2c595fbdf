#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "system/failure.h"

namespace sys {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void raiseErrno() { raise(static_cast<std::int16_t>(errorNumberForErrno(errno))); }

}  // namespace

namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The entry of `directory` that is `name` but for case; the first in sorted
// order when several are, so the choice does not depend on the directory.
std::string entryIgnoringCase(const std::string& directory, std::string_view name) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return "";
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(listing)) {
    if (sameIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  if (matches.empty()) return "";
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

// DOS names ignore case, and the door upper-cases the paths it reads from its
// configuration; a Linux file system does not. A name that does not exist as
// written is looked up one component at a time without regard to case.
std::string hostPath(std::string_view path) {
  std::string host(path);
  std::replace(host.begin(), host.end(), '\\', '/');
  if (host.empty() || exists(host)) return host;

  std::string resolved = host.front() == '/' ? "/" : "";
  std::size_t start = host.front() == '/' ? 1 : 0;
  while (start <= host.size()) {
    const std::size_t slash = std::min(host.find('/', start), host.size());
    const std::string_view component = std::string_view(host).substr(start, slash - start);
    if (!component.empty()) {
      const std::string directory = resolved;
      std::string candidate = directory + std::string(component);
      if (!exists(candidate)) {
        const std::string found = entryIgnoringCase(directory, component);
        if (found.empty()) return directory + host.substr(start);
        candidate = directory + found;
      }
      resolved = candidate;
      if (slash < host.size()) resolved += '/';
    }
    start = slash + 1;
  }
  return resolved;
}

bool fileCanBeOpened(std::string_view path) {
  if (path.empty()) return false;
  Descriptor file(::open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  return file.get() >= 0;
}

std::string readWholeFile(std::string_view path) {
  Descriptor file(::open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) raiseErrno();
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno();
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void appendToFile(std::string_view path, std::string_view bytes) {
  Descriptor file(
      ::open(hostPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.get() < 0) raiseErrno();
  while (!bytes.empty()) {
    const ssize_t put = ::write(file.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      raiseErrno();
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

int errorNumberForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EMFILE:
    case ENFILE: return 67;
    case ENAMETOOLONG: return 64;
    case EISDIR: return kErrorPathFileAccess;
    case ENOMEM: return kErrorOutOfMemory;
    default: return 57;
  }
}

}  // namespace sys
