#include "system/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

std::string hostPath(std::string_view path) {
  std::string host(path);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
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
