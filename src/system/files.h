// Files as the door uses them: opened, read or written, and closed within one
// call. Paths may use "\" as well as "/" between directories, as DOS paths
// from a sysop's configuration do. Failures raise the error numbers of the
// door's error table (53 file not found, 76 path not found, 70 permission
// denied, 61 disk full, 57 device I/O error, ...).
#pragma once

#include <string>
#include <string_view>

namespace sys {

// The path as the host names it.
std::string hostPath(std::string_view path);

// True when the file can be opened for reading; never fails.
bool fileCanBeOpened(std::string_view path);

std::string readWholeFile(std::string_view path);

// Appends the bytes, creating the file when it is missing.
void appendToFile(std::string_view path, std::string_view bytes);

// Replaces the whole file so that a reader finds the old contents or the new,
// never a part: the bytes go to a temporary file in the same directory, are
// flushed to the disk and renamed over the old file. A link is followed and
// the file it names is replaced. On a failure the old file stays as it was,
// the temporary is removed and the error number is raised.
void writeFileAtomically(std::string_view path, std::string_view bytes);

// The error number for an errno value.
int errorNumberForErrno(int errnoValue);

}  // namespace sys
