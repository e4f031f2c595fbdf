#include "quirdel/new_door_tool.h"

#include <cstddef>
#include <string_view>

#include "system/failure.h"
#include "system/files.h"

#ifndef QUIRDEL_SAMPLE_FROM_PROGRAM
#define QUIRDEL_SAMPLE_FROM_PROGRAM "../share/quirdel/sample"
#endif

namespace quirdel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kScriptName = "quirdel.sh";
// The largest sample file read; the puzzle file of 32767 records is 2.6 MB.
constexpr std::size_t kMostSampleBytes = std::size_t{8} << 20;
// Line 1 of a door configuration file is a path the door reads as one line.
constexpr std::size_t kMostDirectoryBytes = 1024;

// The word for a POSIX shell: as it is when it holds only safe characters,
// otherwise in single quotes.
std::string shellWord(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
                      c == ':';
    if (!safe) plain = false;
  }
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The sample's configuration after its line 1: the BBS's and the sysop's
// names and the two lines the door reads and does not use.
std::string configAfterLine1(const std::string& sampleConfig) {
  const std::size_t end = sampleConfig.find('\n');
  if (end == std::string::npos) return std::string(kLineEnd);
  return sampleConfig.substr(end + 1);
}

std::string launchScript(const std::string& directory, const std::string& program) {
  const std::string place = shellWord(directory);
  return "#!/bin/sh\n"
         "# quirdel.sh NODE [CONFIG] [WORDS...]: Quirdel for the caller on node NODE.\n"
         "# CONFIG is QUIRDEL.CFG (DOOR.SYS) unless a file ending in .CFG is named,\n"
         "# such as DOOR32.CFG (DOOR32.SYS); WORDS are the door's keywords (STDIO...).\n"
         "cd " + place + " || exit 0\n"
         "LIB=" + place + "\n"
         "NODE=${1:-}\n"
         "export LIB NODE\n"
         "[ \"$#\" -gt 0 ] && shift\n"
         "config=QUIRDEL.CFG\n"
         "case \"${1:-}\" in *.CFG | *.cfg) config=$1; shift ;; esac\n"
         "exec " + shellWord(program) + " \"$config\" \"$@\"\n";
}

std::string nextSteps(const std::string& directory, const std::string& program) {
  const std::string place = shellWord(directory);
  const std::string script = shellWord(directory + "/" + std::string(kScriptName));
  const std::string door = "cd " + place + " && LIB=" + place + " " + shellWord(program);
  return "quirdel: made the door directory " + directory + "\n"
         "Next:\n"
         "1. Line 1 of QUIRDEL.CFG names the drop file of node %NODE% as\n"
         "     " + directory + "/node%NODE%/DOOR.SYS\n"
         "   and line 1 of DOOR32.CFG its DOOR32.SYS there. Change them to where your\n"
         "   BBS writes the drop files, and lines 2 and 3 to the names of your BBS\n"
         "   and yours (SYSOP.DOC, sections 4 and 8).\n"
         "2. Let the user the BBS runs doors as write the directory, for example:\n"
         "     sudo chown -R bbs:bbs " + place + "\n"
         "3. Check it, and play it as a local caller:\n"
         "     " + door + " --check QUIRDEL.CFG\n"
         "     " + door + " QUIRDEL.CFG LOCAL\n"
         "4. The BBS's launch line for the caller on node N (SYSOP.DOC, section 9):\n"
         "     " + script + " N            the BBS writes DOOR.SYS\n"
         "     " + script + " N STDIO      ... and runs doors on standard I/O\n"
         "     " + script + " N DOOR32.CFG the BBS writes DOOR32.SYS\n";
}

std::string shownPath(const std::string& path) { return path.empty() ? "\"\"" : path; }

}  // namespace

std::vector<sys::NewFile> newDoorFiles(const std::string& directory, const std::string& program,
                                       const std::string& sampleConfig,
                                       const std::vector<std::string>& sampleFiles) {
  std::vector<sys::NewFile> files;
  std::size_t next = 0;
  for (const char* name : kDoorFilesFromSample) {
    files.push_back({.name = name, .bytes = next < sampleFiles.size() ? sampleFiles[next] : ""});
    ++next;
  }
  const std::string rest = configAfterLine1(sampleConfig);
  files.push_back({.name = "QUIRDEL.CFG",
                   .bytes = directory + "/node%NODE%/DOOR.SYS" + std::string(kLineEnd) + rest});
  files.push_back({.name = "DOOR32.CFG",
                   .bytes = directory + "/node%NODE%/DOOR32.SYS" + std::string(kLineEnd) + rest});
  files.push_back({.name = std::string(kScriptName),
                   .bytes = launchScript(directory, program),
                   .executable = true});
  return files;
}

std::string installedSampleOf(const std::string& program) {
  if (program.empty()) return "";
  return sys::pathBeside(program, QUIRDEL_SAMPLE_FROM_PROGRAM);
}

ToolReport newDoor(const std::string& directory, const std::string& sample) {
  if (directory.empty()) return toolFailure("the door directory has no name");
  for (const char c : directory) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      return toolFailure("the door directory's name holds a control character; choose another");
    }
  }
  std::string place = sys::absolutePath(directory);
  if (place.empty()) return toolFailure("cannot tell where " + directory + " is");
  while (place.size() > 1 && place.back() == '/') place.pop_back();
  if (place.size() > kMostDirectoryBytes) {
    return toolFailure("the door directory's path is longer than " +
                       std::to_string(kMostDirectoryBytes) + " bytes; choose a shorter one");
  }

  const std::string program = sys::programPath();
  if (program.empty()) return toolFailure("cannot tell where this program is installed");
  const std::string from = sample.empty() ? installedSampleOf(program) : sample;
  const std::string hint = sample.empty() ? "; name a sample installation: quirdel --new-door " +
                                                shellWord(directory) + " SAMPLE"
                                          : "";
  std::vector<std::string> bytes;
  std::string sampleConfig;
  std::string reading;
  try {
    for (const char* name : kDoorFilesFromSample) {
      reading = name;
      bytes.push_back(sys::readWholeFile(from + "/" + name, kMostSampleBytes + 1));
      if (bytes.back().size() > kMostSampleBytes) {
        return toolFailure(std::string(name) + " of the sample installation " + from +
                           " is larger than a door's file can be");
      }
    }
    reading = "QUIRDEL.CFG";
    sampleConfig = sys::readWholeFile(from + "/QUIRDEL.CFG", kMostSampleBytes);
  } catch (const sys::Failure& failure) {
    return toolFailure("cannot read " + reading + " of the sample installation " +
                       shownPath(from) + ": " + failureReason(failure) + hint);
  }

  try {
    sys::createNewDirectory(place, newDoorFiles(place, program, sampleConfig, bytes));
  } catch (const sys::Failure& failure) {
    if (failure.errorNumber() == sys::kErrorFileAlreadyExists) {
      return toolFailure(place + " is there and is no empty directory; nothing was written " +
                         "(a door directory is made new, never over another's files)");
    }
    return toolFailure("cannot make the door directory " + place + ": " + failureReason(failure) +
                       "; nothing was written");
  }
  return toolOutput(nextSteps(place, program));
}

}  // namespace quirdel
