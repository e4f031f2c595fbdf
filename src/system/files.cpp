#include "system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "system/descriptor.h"
#include "system/failure.h"

namespace sys {
namespace {

[[noreturn]] void raiseErrno() { raiseFailure(static_cast<std::int16_t>(errorNumberForErrno(errno))); }

// One read(2), or pread(2) at `offset` when it is 0 or more, tried again when
// a signal interrupts it; 0 at the end of the file.
std::size_t readSome(int fd, char* into, std::size_t count, off_t offset) {
  for (;;) {
    const ssize_t got = offset < 0 ? ::read(fd, into, count) : ::pread(fd, into, count, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) raiseErrno();
  }
}

}  // namespace

namespace {

bool exists(const std::string& path, struct stat& info) {
  return ::lstat(path.c_str(), &info) == 0;
}

bool exists(const std::string& path) {
  struct stat info {};
  return exists(path, info);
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
namespace {

// hostPath, and in `found` what lstat(2) said of the path as written when it
// was there (st_mode 0 otherwise): a regular file there is no link, and
// stat(2) would only say the same again.
std::string hostPathOf(std::string_view path, struct stat& found) {
  found.st_mode = 0;
  std::string host(path);
  std::replace(host.begin(), host.end(), '\\', '/');
  if (host.empty() || exists(host, found)) return host;
  found.st_mode = 0;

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

}  // namespace

std::string hostPath(std::string_view path) {
  struct stat found {};
  return hostPathOf(path, found);
}

namespace {

// What a file that is there but is no regular file raises: what a file that
// may not be read raises. A FIFO would block the open, or the read, until
// some writer came; a device such as /dev/zero never ends.
[[noreturn]] void refuseNonRegular(mode_t mode) {
  raiseFailure(S_ISDIR(mode) ? kErrorPathFileAccess : kErrorPermissionDenied);
}

// The regular file that fileCanBeOpened opened, kept for the read that
// follows the check (the door looks for a file, then reads it at once), by
// the path as the door named it. Any other file operation drops it, so it
// is never read later than the next one.
struct CheckedFile {
  std::string path;
  Descriptor file;
};

CheckedFile& checkedFile() {
  static CheckedFile checked;
  return checked;
}

// The refusal of what, opened, is no regular file; `info` is its fstat(2).
void requireRegularOpen(const Descriptor& file, struct stat& info) {
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) refuseNonRegular(info.st_mode);
}

// Opens a data file for reading without waiting: O_NONBLOCK makes the open
// of a FIFO return at once. Something that is no regular file is refused
// before it is opened (opening a device may act on it) and again after, in
// case it was put there in between. `info` is the open file's status.
Descriptor openRegularForReading(const std::string& host, const struct stat& found,
                                 struct stat& info) {
  info = found;
  if (!S_ISREG(found.st_mode) && ::stat(host.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    refuseNonRegular(info.st_mode);
  }
  Descriptor file(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.isOpen()) raiseErrno();
  requireRegularOpen(file, info);
  return file;
}

// The same for a path as the door names it: the file that the check just
// before opened, or the file at the path now.
Descriptor openRegularForReading(std::string_view path, struct stat& info) {
  CheckedFile& checked = checkedFile();
  if (checked.file.isOpen() && checked.path == path) {
    Descriptor file = std::move(checked.file);
    checked.path.clear();
    requireRegularOpen(file, info);
    return file;
  }
  forgetCheckedFile();
  struct stat found {};
  const std::string host = hostPathOf(path, found);
  return openRegularForReading(host, found, info);
}

}  // namespace

void forgetCheckedFile() {
  CheckedFile& checked = checkedFile();
  checked.path.clear();
  (void)checked.file.close();
}

bool fileCanBeOpened(std::string_view path) {
  forgetCheckedFile();
  if (path.empty()) return false;
  struct stat info {};
  const std::string host = hostPathOf(path, info);
  if (!S_ISREG(info.st_mode) && ::stat(host.c_str(), &info) != 0) return false;
  // Linux opens a directory for reading; DOS does not, and it is no file to read.
  if (S_ISDIR(info.st_mode)) return false;
  if (!S_ISREG(info.st_mode)) return true;
  Descriptor file(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.isOpen()) return false;
  CheckedFile& checked = checkedFile();
  checked.path = path;
  checked.file = std::move(file);
  return true;
}

// Reads straight into the string, sized from the file with a byte to spare
// for the read that finds its end: no bounce buffer on the stack, and no
// growth by doubling that held up to twice a file for a moment. A file that
// grows meanwhile is read on, as far as maxBytes.
std::string readWholeFile(std::string_view path, std::size_t maxBytes) {
  constexpr std::size_t kGrowthBytes = 8192;
  struct stat info {};
  const Descriptor file = openRegularForReading(path, info);
  const std::size_t expected = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  std::string bytes(std::min(expected + 1, maxBytes), '\0');
  std::size_t filled = 0;
  while (filled < maxBytes) {
    if (filled == bytes.size()) bytes.resize(std::min(filled + kGrowthBytes, maxBytes));
    const std::size_t got = readSome(file.get(), bytes.data() + filled, bytes.size() - filled, -1);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

FileForReading::FileForReading(std::string_view path) {
  struct stat info {};
  file_ = openRegularForReading(path, info);
  size_ = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

std::string FileForReading::read(std::size_t offset, std::size_t count) const {
  std::string bytes(offset < size_ ? std::min(count, size_ - offset) : 0, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t got = readSome(file_.get(), bytes.data() + filled, bytes.size() - filled,
                                     static_cast<off_t>(offset + filled));
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

// The error log lies in the door's directory; a link there could make the
// door append to any file its user may write, so none is followed. Nothing
// waits: a FIFO without a reader fails the open, a full one the write.
void appendToFile(std::string_view path, std::string_view bytes) {
  forgetCheckedFile();
  Descriptor file(::open(hostPath(path).c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                             O_CLOEXEC,
                         0666));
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

namespace {

// A sysop may link a bulletin into the BBS's own directory; the rename must
// replace the file the link names, not the link.
std::string fileBehindLinks(const std::string& host) {
  char* real = ::realpath(host.c_str(), nullptr);
  if (real == nullptr) return host;
  std::string target(real);
  std::free(real);
  return target;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes every byte, flushes it to the disk and closes the file (whose close
// may report what the disk refused); false with errno set when that cannot
// be done.
bool writeFlushAndClose(Descriptor file, std::string_view bytes) {
  bool done = true;
  while (done && !bytes.empty()) {
    const ssize_t put = ::write(file.get(), bytes.data(), bytes.size());
    if (put < 0) {
      done = errno == EINTR;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  done = done && ::fsync(file.get()) == 0;
  const int failure = errno;
  if (!file.close() || !done) {
    if (!done) errno = failure;
    return false;
  }
  return true;
}

// Whether the file in place may be written, as DOS would have it: a file
// whose mode has no write bit is read-only for everyone, root too (root
// passes every access check, but DOS's read-only attribute bound every
// program); otherwise the door's user must be allowed to write it. A FIFO or
// a device is never replaced by a file. Raises 70 when it may not be written.
void requireWritable(const std::string& target, const struct stat& old) {
  if (S_ISDIR(old.st_mode)) return;  // the rename reports it
  if (!S_ISREG(old.st_mode) || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    raiseFailure(kErrorPermissionDenied);
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
    raiseErrno();
  }
}

}  // namespace

void writeFileAtomically(std::string_view path, std::string_view bytes) {
  forgetCheckedFile();
  const std::string target = fileBehindLinks(hostPath(path));
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) requireWritable(target, old);

  // The process id keeps two writers apart; a name left by a writer that was
  // killed is skipped, never reused.
  std::string temporary;
  Descriptor file;
  for (int attempt = 0; !file.isOpen(); ++attempt) {
    temporary = target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    file = Descriptor(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.isOpen() && (errno != EEXIST || attempt >= 100)) raiseErrno();
  }
  // Other nodes may run as other users: the new file keeps the old one's mode.
  if (replacing) (void)::fchmod(file.get(), old.st_mode & 07777);

  bool done = writeFlushAndClose(std::move(file), bytes);
  int failure = done ? 0 : errno;
  if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
    done = false;
    failure = errno;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    raiseFailure(static_cast<std::int16_t>(errorNumberForErrno(failure)));
  }

  // The rename itself reaches the disk with the directory. The file is
  // replaced by now, so a directory that cannot be flushed is no failure.
  Descriptor directory(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) (void)::fsync(directory.get());
}

bool sameFile(std::string_view a, std::string_view b) {
  std::error_code error;
  return std::filesystem::equivalent(hostPath(a), hostPath(b), error);
}

bool somethingAt(std::string_view path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string absolutePath(std::string_view path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? "" : absolute.lexically_normal().string();
}

std::string pathBeside(std::string_view file, std::string_view relative) {
  return (std::filesystem::path(file).parent_path() / relative).lexically_normal().string();
}

void writeStandardOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void writeStandardError(std::string_view bytes) {
  std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

std::string programPath() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<std::size_t>(length));
}

namespace {

// Makes the directory and those above it that are missing; true when the
// last one was made here, false when it was there already.
bool makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) raiseErrno();
  }
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) raiseErrno();
  return false;
}

// Whether the open directory holds anything but "." and "..".
bool holdsEntries(int directoryFd) {
  Descriptor listingFd(::dup(directoryFd));
  if (!listingFd.isOpen()) raiseErrno();
  DIR* listing = ::fdopendir(listingFd.get());
  if (listing == nullptr) raiseErrno();
  (void)listingFd.release();  // closedir closes it
  bool found = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") found = true;
  }
  ::closedir(listing);
  return found;
}

// Creates the file in the directory; false with errno set when it cannot,
// and `created` tells whether a file was left that this call made.
bool createFileIn(int directoryFd, const NewFile& file, bool& created) {
  const mode_t mode = file.executable ? 0777 : 0666;
  // O_EXCL takes only a free name: a link in its place, even a dangling one,
  // fails the open and is never followed.
  Descriptor fd(::openat(directoryFd, file.name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
  created = fd.isOpen();
  return created && writeFlushAndClose(std::move(fd), file.bytes);
}

}  // namespace

void createNewDirectory(std::string_view path, const std::vector<NewFile>& files) {
  forgetCheckedFile();
  std::string host(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host.empty()) raiseFailure(kErrorFileNotFound);
  for (const NewFile& file : files) {
    if (file.name.empty() || file.name.find('/') != std::string::npos || file.name == "." ||
        file.name == "..") {
      raiseFailure(kErrorIllegalFunctionCall);
    }
  }
  struct stat info {};
  if (::stat(host.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) raiseFailure(kErrorFileAlreadyExists);
  const bool made = makeDirectories(host);
  Descriptor directory(::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) raiseErrno();
  if (holdsEntries(directory.get())) raiseFailure(kErrorFileAlreadyExists);

  std::size_t madeFiles = 0;
  for (const NewFile& file : files) {
    bool created = false;
    if (createFileIn(directory.get(), file, created)) {
      ++madeFiles;
      continue;
    }
    const int failure = errno;
    if (created) ++madeFiles;
    for (std::size_t undone = 0; undone < madeFiles; ++undone) {
      ::unlinkat(directory.get(), files[undone].name.c_str(), 0);
    }
    if (made) ::rmdir(host.c_str());
    raiseFailure(static_cast<std::int16_t>(errorNumberForErrno(failure)));
  }
  (void)::fsync(directory.get());
}

int errorNumberForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP: return kErrorPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EMFILE:
    case ENFILE: return kErrorTooManyFiles;
    case ENAMETOOLONG: return kErrorBadFileName;
    case EISDIR: return kErrorPathFileAccess;
    case EEXIST: return kErrorFileAlreadyExists;
    case ENOMEM: return kErrorOutOfMemory;
    default: return kErrorDeviceIo;
  }
}

}  // namespace sys
