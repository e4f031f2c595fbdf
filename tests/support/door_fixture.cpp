/*
 * Sets up a scratch installation for a whole-call test, runs the game in it and turns the result
 * into comparable text. The constructor moves into a new directory and writes a working set of
 * files, which a test may overwrite before runCall. Afterwards the bytes the machine recorded are
 * replayed through a terminal, or dumped as text, and can be checked against a golden file. The
 * current directory is process-wide state, so the destructor puts it back.
 */
#include "support/door_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "brondex/door_ended.h"
#include "brondex/session.h"
#include "quirdel/game.h"
#include "quirdel/puzzle.h"
#include "support/file_bytes.h"
#include "support/session_fixture.h"
#include "system/ansi_console.h"

namespace scripted {
namespace {

std::filesystem::path makeScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quirdel-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so pattern itself becomes the path of the created
  // directory.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace

// The machine member is declared before directory, so it is already installed when startFreshCall
// runs.
DoorFixture::DoorFixture() : directory(makeScratchDirectory()) {
  previousDirectory_ = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  quirdel::startFreshCall();

  writeFile("BRONDEX.TXT", fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / "BRONDEX.TXT"));
  writeFile("QUIRDEL.SCR", fileBytes(std::filesystem::path(QUIRDEL_TEST_DATA) / "QUIRDEL.SCR"));
  writeFile("QUIRDEL.CFG", "DOOR.SYS\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n");
  writeFile("QUIRDEL.HLP", "How to play\r\nName a letter, then the letter it stands for.\r\n");
  writeDoorSys(DoorSysCaller{});
  writePuzzles({"Where there is a will, there is a way."});
  machine.setEnvironment("LIB", directory.string());
  setCommandWords("");
}

DoorFixture::~DoorFixture() {
  // The destructor body runs before the members are destroyed, so the machine can still be
  // examined. The directory is left before it is removed, and the error_code overload keeps a
  // failed removal from throwing here.
  expectSequencesUnderstood(machine);
  std::filesystem::current_path(previousDirectory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

void DoorFixture::writeFile(std::string_view name, std::string_view bytes) {
  writeFileBytes(directory / name, bytes);
}

void DoorFixture::writeDoorSys(const DoorSysCaller& caller) {
  std::vector<std::string> lines(20, "");
  lines[0] = caller.port;
  lines[1] = "38400";
  lines[3] = "1";
  lines[9] = caller.name;
  lines[17] = std::to_string(caller.secondsAllowed);
  lines[19] = caller.ansi ? "GR" : "NG";
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  writeFile("DOOR.SYS", bytes);
}

void DoorFixture::writePuzzles(const std::vector<std::string>& sayings) {
  std::string bytes;
  for (const std::string& saying : sayings) {
    std::string record = saying;
    // Pads a short saying with spaces and cuts a long one, so that each record has the same
    // length.
    record.resize(quirdel::kSayingBytes, ' ');
    bytes += record + "\r\n";
  }
  writeFile("QUIRDEL.DAT", bytes);
}

void DoorFixture::setCommandWords(std::string_view words) {
  machine.setCommandTail(words.empty() ? std::string("QUIRDEL.CFG")
                                       : "QUIRDEL.CFG " + std::string(words));
}

std::int16_t DoorFixture::runCall() {
  try {
    quirdel::runGame();
  } catch (const brondex::DoorEnded& ended) {
    // Only DoorEnded counts as an ending; an exception of an unrelated type passes through to the
    // test.
    return ended.exitCode;
  }
  ADD_FAILURE() << "the door did not end through endDoor";
  return -1;
}

std::string DoorFixture::decodedScreen(std::string_view bytes) {
  sys::TextScreen screen;
  sys::AnsiConsole terminal(screen, kCallerTerminal);
  terminal.write(bytes);
  return screen.dump();
}

std::string DoorFixture::callerScreen() const { return decodedScreen(machine.sent()); }

std::string visibleBytes(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    // Without the unsigned cast a byte such as 0xE9 could be negative and would print
    // sign-extended. The backslash is escaped too, as \x5C, so text in the input cannot be
    // mistaken for an escape made here.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 27) {
      shown += "\\e";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\n') {
      shown += "\\n\n";
    } else if (byte < 32 || byte >= 127 || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

std::string screenWithAttributes(const sys::TextScreen& screen) {
  std::string shown = screen.dump();
  for (int row = 1; row <= sys::TextScreen::kRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d ", row);
    shown += label;
    for (int col = 1; col <= screen.width(); ++col) {
      char attr[4];
      std::snprintf(attr, sizeof attr, "%02X", screen.cell(row, col).attr);
      shown += attr;
    }
    shown += "\n";
  }
  return shown;
}

void expectGolden(const std::string& name, const std::string& actual) {
  const std::filesystem::path path = std::filesystem::path(QUIRDEL_TEST_DATA) / "golden" / name;
  const char* update = std::getenv("QUIRDEL_UPDATE_GOLDEN");
  // An updating run returns without comparing. In a normal run, ASSERT_TRUE leaves only this
  // function, so the calling test goes on after a missing file.
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  EXPECT_EQ(fileBytes(path), actual) << "golden file " << name << " differs";
}

}  // namespace scripted
