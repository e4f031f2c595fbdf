// Files as the door uses them: opened, read or written, and closed within one
// call. Paths may use "\" as well as "/" between directories, as DOS paths
// from a sysop's configuration do. Failures raise the error numbers of the
// door's error table (53 file not found, 76 path not found, 70 permission
// denied, 61 disk full, 57 device I/O error, ...).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "system/descriptor.h"

namespace sys {

// The path as the host names it.
std::string hostPath(std::string_view path);

// True when the file can be opened for reading; never fails. Something that
// is there but is no regular file (a FIFO, a device) counts as openable, so
// that reading it fails through the trap rather than as a missing file.
bool fileCanBeOpened(std::string_view path);
// The file that fileCanBeOpened opened is read by a read of the same path
// that comes next; any other file operation, a lock among them, forgets it,
// so that what is read under a lock is the file as it is then.
void forgetCheckedFile();

// The file's bytes, at most `maxBytes` of them: a longer file gives its first
// `maxBytes`. A caller that must refuse a longer file asks for one byte more
// than it takes. Only a regular file is read: a FIFO or a device (a link to
// /dev/zero) raises 70, as a file that may not be read does, and is never
// waited on; a directory raises 75.
std::string readWholeFile(std::string_view path, std::size_t maxBytes);

// A regular file held open to read parts of it, for a file of records of
// which one is wanted: its length as it was opened, and bytes from any
// offset. Opening refuses and raises as readWholeFile does. A file renamed
// over this one meanwhile (a sysop's new puzzle file) changes nothing read
// through it.
class FileForReading {
 public:
  explicit FileForReading(std::string_view path);
  std::size_t size() const { return size_; }
  // At most `count` bytes from `offset`: fewer where the file ends.
  std::string read(std::size_t offset, std::size_t count) const;

 private:
  Descriptor file_;
  std::size_t size_ = 0;
};

// Appends the bytes, creating the file when it is missing. A symbolic link
// in the file's place is not followed: it raises 70. Never waits.
void appendToFile(std::string_view path, std::string_view bytes);

// Replaces the whole file so that a reader finds the old contents or the new,
// never a part: the bytes go to a temporary file in the same directory, are
// flushed to the disk and renamed over the old file. A link is followed and
// the file it names is replaced. A file that may not be written is not
// replaced: one whose mode has no write bit (DOS's read-only attribute, which
// binds root too), one the door's user may not write, or one that is no
// regular file raises 70. On a failure the old file stays as it was, the
// temporary is removed and the error number is raised.
void writeFileAtomically(std::string_view path, std::string_view bytes);

// True when both paths, taken as the door takes them, name one file that is
// there; never fails.
bool sameFile(std::string_view a, std::string_view b);

// True when anything is at the path as the host names it (no search ignoring
// case), a symbolic link that leads nowhere too; never fails.
bool somethingAt(std::string_view path);

// The path made absolute from the working directory and lexically normal
// ("a/./b/../c" is "a/c"); "" when the working directory cannot be told.
std::string absolutePath(std::string_view path);

// The path `relative` taken from the directory that holds `file`, lexically
// normal: "../share" beside "/usr/games/quirdel" is "/usr/share".
std::string pathBeside(std::string_view file, std::string_view relative);

// The sysop's tools print their bytes as they are. Standard output is
// buffered until the program ends or standard error is written: that flushes
// it first, so that the two keep their order on one terminal.
void writeStandardOutput(std::string_view bytes);
void writeStandardError(std::string_view bytes);

// The running program's own file as Linux names it, links resolved; "" when
// it cannot be told.
std::string programPath();

// A file for createNewDirectory: a name without "/" and its bytes; an
// executable one gets the execute bits (as the umask allows).
struct NewFile {
  std::string name;
  std::string bytes;
  bool executable = false;
};

// Makes the directory `path` with its missing parents, or takes one that is
// there and empty, and creates every file in it. The path is taken as Linux
// names it (no search ignoring case). Nothing is ever written over: a path
// that is there and is no empty directory raises 58, and so does a file that
// appears in it meanwhile; each file is created only when its name is free,
// and a symbolic link in its place is not followed. On any failure the files
// already written, and the directory when it was made here, are removed, and
// the error number is raised.
void createNewDirectory(std::string_view path, const std::vector<NewFile>& files);

// The error number for an errno value.
int errorNumberForErrno(int errnoValue);

}  // namespace sys
