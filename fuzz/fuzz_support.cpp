/*
 * Gives the fuzz targets their scratch files, a line splitter to compare the door's against, and a
 * ready door session. A failed property ends in a trap, while a scratch file that cannot be made
 * aborts with the system's error. The scratch directory is made on first use and shared by the
 * whole process, so a file name used again replaces the earlier input's file.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "brondex/session.h"

namespace fuzzing {

void broken(const char* property, const char* file, int line) {
  std::fprintf(stderr, "\nbroken property at %s:%d: %s\n", file, line, property);
  std::fflush(stderr);
  __builtin_trap();
}

namespace {

void removeScratchDirectory() {
  // The error_code overload reports failure without throwing; an exception leaving an exit handler
  // would call std::terminate.
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory(), ignored);
}

}  // namespace

const std::string& scratchDirectory() {
  static const std::string directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quirdel-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  // Registered after the string is built: exit work runs in reverse order, so the handler still
  // finds the path alive.
  static const bool cleanupRegistered = std::atexit(removeScratchDirectory) == 0;
  (void)cleanupRegistered;
  return directory;
}

std::string writeScratchFile(std::string_view name, std::string_view bytes) {
  const std::string path = scratchDirectory() + "/" + std::string(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so the test below also catches a late write error.
  file.close();
  if (!file) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

std::vector<std::string> fileLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  // "a\r\n\nb" gives "a", "", "b"; "a\n" gives just "a".
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::string sampleMessageFile() { return std::string(QUIRDEL_SOURCE_DIR) + "/sample/BRONDEX.TXT"; }

void checkSequencesUnderstood(const scripted::ScriptedMachine& machine) {
  FUZZ_CHECK(machine.unknownSequences(scripted::Side::kLocal) == 0);
  FUZZ_CHECK(machine.unknownSequences(scripted::Side::kCaller) == 0);
}

DoorSession::DoorSession(const scripted::SessionSetup& setup)
    : machine_(std::make_unique<scripted::ScriptedMachine>()) {
  brondex::startFreshCall();
  scripted::startDoorSession(*machine_, setup, sampleMessageFile(),
                             scratchDirectory() + "/BRONDEX.ERR");
}

}  // namespace fuzzing
