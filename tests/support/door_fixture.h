// A whole call of the door on the scripted machine: a scratch installation
// (message file, door configuration, drop file, puzzle, help and score files) in a
// temporary directory that is the current directory while the call runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_machine.h"

namespace scripted {

struct DoorSysCaller {
  std::string port = "COM1:";
  std::string name = "JOHN SMITH";
  std::int32_t secondsAllowed = 3600;
  bool ansi = true;
};

class DoorFixture : public ::testing::Test {
 protected:
  DoorFixture();
  // Every whole-call test also checks what reached the sysop's screen.
  ~DoorFixture() override;

  void writeFile(std::string_view name, std::string_view bytes);
  void writeDoorSys(const DoorSysCaller& caller);
  // Sayings padded to 79 bytes, each with CR LF: 81-byte records.
  void writePuzzles(const std::vector<std::string>& sayings);
  void setCommandWords(std::string_view words);

  // Runs the game to its end; returns the exit code. A call that does not
  // end fails the test.
  std::int16_t runCall();

  // The caller's screen: what the caller's terminal shows of every byte
  // received so far (or of `bytes`).
  std::string callerScreen() const;
  static std::string decodedScreen(std::string_view bytes);

  ScriptedMachine machine;
  std::filesystem::path directory;

 private:
  std::filesystem::path previousDirectory_;
};

// Bytes with ESC, CR, LF and other controls made visible, one line a line end.
std::string visibleBytes(std::string_view bytes);

// The screen as text and, cell by cell, its attributes as two hex digits.
std::string screenWithAttributes(const sys::TextScreen& screen);

// Compares with tests/data/golden/<name>; QUIRDEL_UPDATE_GOLDEN=1 rewrites it.
void expectGolden(const std::string& name, const std::string& actual);

}  // namespace scripted
