// A door for the micro-benchmarks: a scratch copy of the sample installation
// in a temporary directory (the current directory while it lives), with an
// ANSI caller on port 1, and the scripted machine installed. The door can be
// started as the BBS starts it, for benchmarks of single operations, or left
// for a benchmark that runs the whole game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/scripted_machine.h"

namespace bench {

class BenchDoor {
 public:
  BenchDoor();
  ~BenchDoor();
  BenchDoor(const BenchDoor&) = delete;
  BenchDoor& operator=(const BenchDoor&) = delete;

  // The door's start-up as runGame does it: identity, standing loader,
  // doorStartUp. False when the door ended instead.
  bool startUp();

  // A new scripted machine with the caller's line opened as the start-up
  // left it, the session kept: what it recorded so far is dropped, so a
  // long benchmark does not grow without bound.
  void freshMachine();

  void writeFile(std::string_view name, std::string_view bytes) const;

  scripted::ScriptedMachine& machine() { return *machine_; }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  void installMachine();

  std::filesystem::path directory_;
  std::filesystem::path previousDirectory_;
  std::optional<scripted::ScriptedMachine> machine_;
};

// A fixture of tests/data/<relative>.
std::filesystem::path testData(std::string_view relative);

}  // namespace bench
