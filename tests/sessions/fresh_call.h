// One whole call of the door on a fresh scripted machine in a freshly written
// installation, for the fault tests that run the same call hundreds of times,
// each time with one thing changed (the carrier cut at another point, a data
// file damaged in another way). Every run has a limit on its virtual time and
// on its looks at the machine, so a door that would wait or poll for ever
// fails the run instead of hanging the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "brondex/door_ended.h"
#include "brondex/session.h"
#include "quirdel/game.h"
#include "support/file_bytes.h"
#include "support/scripted_machine.h"
#include "system/failure.h"

namespace scripted {

// Far beyond any call that ends as it should: the idle check ends a silent
// caller after five minutes, and no installation here allows over an hour.
inline constexpr double kRunawayVirtualSeconds = 4 * 3600;
inline constexpr std::size_t kRunawayLooks = 2'000'000;

enum class CallEnd {
  kInOrder,   // through endDoor
  kAtOnce,    // a failure while the door was already ending after another
  kRunaway,   // past the run's limits: the door would not have ended
  kCrashed,   // anything else that escaped the door
};

struct CallOutcome {
  CallEnd end = CallEnd::kCrashed;
  std::int16_t exitCode = -1;
  std::string detail;
};

using Files = std::map<std::string, std::string>;

inline std::string testDataFile(const std::string& name) {
  return fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / name);
}

// The directory then holds exactly these files, and nothing a run before left.
inline void replaceInstallation(const std::filesystem::path& directory, const Files& files) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::remove_all(entry.path());
  }
  for (const auto& [name, bytes] : files) {
    writeFileBytes(directory / name, bytes);
  }
}

// The files of the directory with their contents, for comparing runs.
inline Files installationFiles(const std::filesystem::path& directory) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = fileBytes(entry.path());
  }
  return files;
}

// A machine for one run: the installation in `directory` named by LIB, the
// door's command line, and the run's limits.
inline void prepareMachine(ScriptedMachine& machine, const std::filesystem::path& directory,
                           const std::string& commandTail = "QUIRDEL.CFG") {
  machine.setEnvironment("LIB", directory.string());
  machine.setCommandTail(commandTail);
  machine.limitRun(kRunawayVirtualSeconds, kRunawayLooks);
}

inline CallOutcome runWholeCall() {
  quirdel::startFreshCall();
  try {
    quirdel::runGame();
  } catch (const brondex::DoorEnded& ended) {
    return {CallEnd::kInOrder, ended.exitCode, ""};
  } catch (const RunawayDoor& runaway) {
    return {CallEnd::kRunaway, -1, runaway.what};
  } catch (const sys::Failure& failure) {
    // The program's entry leaves at once, with 0, when ending itself fails.
    return {CallEnd::kAtOnce, 0,
            "error " + std::to_string(failure.errorNumber()) + " in line " +
                std::to_string(failure.location()) + " while ending"};
  } catch (const std::exception& failure) {
    return {CallEnd::kCrashed, -1, failure.what()};
  } catch (...) {
    return {CallEnd::kCrashed, -1, "an unknown exception"};
  }
  return {CallEnd::kCrashed, -1, "runGame returned"};
}

// Lines ended by CR LF, and whether nothing follows the last of them.
inline int crLfLines(const std::string& bytes, bool& wholeLines) {
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
       end = bytes.find("\r\n", start)) {
    ++lines;
    start = end + 2;
  }
  wholeLines = start == bytes.size();
  return lines;
}

inline bool isWholeScoreFile(const std::string& bytes) {
  bool wholeLines = false;
  return crLfLines(bytes, wholeLines) == 20 && wholeLines;
}

}  // namespace scripted
