// The sysop's tools: `quirdel --check CONFIG [WORDS...]`, `--make-puzzles IN
// OUT`, `--list-puzzles FILE`, `--new-score-file OUT`, `--new-door DIR
// [SAMPLE]`, `--help` and `--version`. The door itself always gives the BBS 0; a tool gives 0 when
// it did its job, 1 when it failed or found a damaged file, and 2 when it was
// called wrongly. Output goes to standard output, failures and problems to
// standard error; sayings and file names are printed as the bytes they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/failure.h"

namespace quirdel {

inline constexpr int kToolDone = 0;
inline constexpr int kToolFailed = 1;
inline constexpr int kToolMisused = 2;

// What a tool prints, kept apart from the printing, and its exit code.
struct ToolReport {
  int exitCode = kToolDone;
  std::string output;
  std::string errors;
};

inline constexpr std::string_view kCheckTool = "--check";
inline constexpr std::string_view kWatchTool = "--watch";

// What `--watch [NODE]` asks for: the node (none for the list of running
// doors), or the report of a misuse (exit code kToolMisused).
struct WatchRequest {
  std::optional<std::int16_t> node;
  ToolReport misuse;
};
WatchRequest watchRequest(const std::vector<std::string>& arguments);

// Runs the tool named by the first argument, any but --check; returns the
// exit code.
int runTool(const std::vector<std::string>& arguments);

// --check: the start-up's reading steps, printed as they run, with what the
// door would show on a failure. The program installs the machine for the
// door's words first, one with no terminal that never waits; gives 0.
int checkInstallation();

inline ToolReport toolOutput(std::string output) {
  ToolReport report;
  report.output = std::move(output);
  return report;
}

inline ToolReport toolFailure(const std::string& message) {
  return {.exitCode = kToolFailed, .output = "", .errors = "quirdel: " + message + "\n"};
}

// Why a file could not be read or written, from the door's error number:
// "no such file or directory (error 53)".
inline std::string failureReason(const sys::Failure& failure) {
  struct Reason {
    std::int16_t errorNumber;
    const char* text;
  };
  static constexpr Reason kReasons[] = {
      {sys::kErrorOutOfMemory, "out of memory"},
      {sys::kErrorFileNotFound, "no such file or directory"},
      {sys::kErrorFileAlreadyExists, "it is there already"},
      {sys::kErrorDeviceIo, "input/output error"},
      {sys::kErrorDiskFull, "the disk is full"},
      {sys::kErrorBadFileName, "the name is too long"},
      {sys::kErrorTooManyFiles, "too many open files"},
      {sys::kErrorPermissionDenied, "permission denied"},
      {sys::kErrorPathFileAccess, "it is a directory"},
      {sys::kErrorPathNotFound, "a part of the path is not a directory"},
  };
  std::string reason = "error " + std::to_string(failure.errorNumber());
  for (const Reason& known : kReasons) {
    if (known.errorNumber == failure.errorNumber()) reason = known.text + (" (" + reason + ")");
  }
  return reason;
}

}  // namespace quirdel
