// The drop-file readers: each fixture under tests/data/drop_files/ is put in
// a scratch directory under the name a BBS would give it, and the record is
// checked field by field. Fields start from values no drop file writes, so a
// field the reader leaves alone shows as such.
#include "brondex/drop_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/call_state.h"
#include "brondex/session.h"
#include "support/failure_of.h"
#include "support/file_bytes.h"
#include "support/replaced_lines.h"
#include "support/session_fixture.h"
#include "system/failure.h"
#include "text/bytes.h"
#include "text/lines.h"

namespace brondex {
namespace {

namespace fs = std::filesystem;
using scripted::errorOf;

constexpr std::string_view kUntouchedName = "UNTOUCHED";
constexpr std::int16_t kUntouchedNode = 77;
constexpr std::int32_t kUntouchedSeconds = 4321;
constexpr std::int16_t kUntouchedPort = 9;
constexpr std::int32_t kUntouchedBaud = 1234;
constexpr std::int16_t kUntouchedAnsi = 55;

struct DropCase {
  const char* fixture;
  const char* dropName;
  std::string_view callerName;
  std::int16_t nodeNumber;
  std::int32_t secondsAllowed;
  std::int16_t comPort;
  std::int32_t baudRate;
  std::int16_t ansiEnabled;
};

// Columns: fixture under tests/data/drop_files/, the name the BBS wrote it
// under, then the record after reading: callerName, nodeNumber,
// secondsAllowed, comPort, baudRate, ansiEnabled.
const DropCase kCases[] = {
    // DOOR.SYS
    {"door_sys-com2-node3-ansi.txt", "DOOR.SYS", "John Smith", 3, 5400, 2, 38400, 1},
    {"door_sys-lf_line_ends.txt", "DOOR.SYS", "John Smith", 3, 5400, 2, 38400, 1},
    {"door_sys-com0-local.txt", "DOOR.SYS", "John Smith", 3, 5400, 0, 38400, 1},
    {"door_sys-graphics_ng.txt", "DOOR.SYS", "John Smith", 3, 5400, 2, 38400, 0},
    {"door_sys-blank_before_gr.txt", "DOOR.SYS", "John Smith", 3, 5400, 2, 38400, 2},
    {"door_sys-rip.txt", "DOOR.SYS", "John Smith", 3, 5400, 2, 38400, 1},
    {"door_sys-four_lines.txt", "DOOR.SYS", kUntouchedName, 3, kUntouchedSeconds, 2, 38400,
     kUntouchedAnsi},
    {"door_sys-text_for_numbers.txt", "DOOR.SYS", "John Smith", 0, 0, 0, 0, 1},
    {"door_sys-halves_to_even.txt", "DOOR.SYS", "John Smith", 2, 5402, 2, 38400, 1},

    // PCBOARD.SYS and AUNTIE.SYS, by byte position.
    {"pcboard_sys-node3-90_minutes.bin", "PCBOARD.SYS", "JOHN SMITH", 3, 5400, 2, 38400, 1},
    {"pcboard_sys-node3-90_minutes.bin", "AUNTIE.SYS", "JOHN SMITH", 3, 5400, 2, 38400, 1},
    {"pcboard_sys-blank_node-rip.bin", "PCBOARD.SYS", "JOHN SMITH", 1, 5400, 1, 2400, 1},
    {"pcboard_sys-local.bin", "PCBOARD.SYS", "SYSOP", 1, 3600, 0, 0, 0},
    {"pcboard_sys-32767_minutes.bin", "PCBOARD.SYS", "JOHN SMITH", 2, 1966020, 1, 9600, 1},
    // Just long enough for the node byte; the port byte is past the end.
    {"pcboard_sys-112_bytes.bin", "PCBOARD.SYS", "JOHN SMITH", 4, 1800, 0, 9600, 1},

    // CALLINFO.BBS: a speed code on line 2, the local marker on line 28.
    {"callinfo_bbs-code3-9600.txt", "CALLINFO.BBS", "JOHN SMITH", 4, 5430, 2, 9600, 1},
    {"callinfo_bbs-code5-no_speed.txt", "CALLINFO.BBS", "JOHN SMITH", 4, 5430, 2, 0, 1},
    {"callinfo_bbs-local.txt", "CALLINFO.BBS", "JOHN SMITH", 4, 5430, 0, 2400, 0},
    {"callinfo_bbs-local_not_first.txt", "CALLINFO.BBS", "JOHN SMITH", 4, 5430, 2, 19200, 1},

    // SFDOORS.DAT
    {"sfdoors_dat-2400-node2.txt", "SFDOORS.DAT", "JOHN SMITH", 2, 3600, 1, 2400, 1},
    {"sfdoors_dat-no_speed-ten_lines.txt", "SFDOORS.DAT", "JOHN SMITH", kUntouchedNode, 3600, 0, 0,
     0},

    // USERINFO.DAT names no port and no node.
    {"userinfo_dat-9600.txt", "USERINFO.DAT", "JOHN SMITH", kUntouchedNode, 2700, kUntouchedPort,
     9600, 1},
    {"userinfo_dat-no_speed.txt", "USERINFO.DAT", "JOHN SMITH", kUntouchedNode, 2700, 0, 0, 0},

    // TRIBBS.SYS has no closing rule: no speed leaves the port as written.
    {"tribbs_sys-node5-com2.txt", "TRIBBS.SYS", "JOHN SMITH", 5, 1800, 2, 14400, 1},
    {"tribbs_sys-no_speed_keeps_port.txt", "TRIBBS.SYS", "JOHN SMITH", 5, 1800, 2, 0, 0},

    // CHAIN.TXT: always node 1; line 15 says whether the caller is remote.
    {"chain_txt-remote.txt", "CHAIN.TXT", "JOHN SMITH", 1, 1800, 2, 19200, 1},
    {"chain_txt-local_with_port.txt", "CHAIN.TXT", "JOHN SMITH", 1, 1800, 0, 19200, 0},

    // DORINFOn.DEF: the node is the character in front of ".DEF".
    {"dorinfo_def-com1-john_smith.txt", "DORINFO1.DEF", "JOHN SMITH", 1, 3600, 1, 2400, 1},
    {"dorinfo_def-com1-john_smith.txt", "DORINFO3.DEF", "JOHN SMITH", 3, 3600, 1, 2400, 1},
    {"dorinfo_def-com1-john_smith.txt", "DORINFOA.DEF", "JOHN SMITH", 0, 3600, 1, 2400, 1},
    {"dorinfo_def-no_speed-ansi2.txt", "DORINFO2.DEF", "JOHN SMITH", 2, 3600, 0, 0, 1},
    // Still closed as a whole file (the node); the graphics line is missing.
    {"dorinfo_def-first_name_only.txt", "DORINFO1.DEF", "JOHN", 1, kUntouchedSeconds, 1, 2400,
     kUntouchedAnsi},
    // DORINFO?.DEF needs a character where the "?" stands.
    {"dorinfo_def-com1-john_smith.txt", "DORINFO.DEF", kUntouchedName, kUntouchedNode,
     kUntouchedSeconds, kUntouchedPort, kUntouchedBaud, kUntouchedAnsi},

    // JUMPERnn.DAT: the node is the two characters after JUMPER, 0 meaning 1.
    {"jumper_dat-com1-ansi.txt", "JUMPER00.DAT", "JOHN SMITH", 1, 2700, 1, 9600, 1},
    {"jumper_dat-com1-ansi.txt", "JUMPER12.DAT", "JOHN SMITH", 12, 2700, 1, 9600, 1},
    {"jumper_dat-com1-ansi.txt", "JUMPER07.DAT", "JOHN SMITH", 7, 2700, 1, 9600, 1},
    {"jumper_dat-com1-ansi.txt", "JUMPER1.DAT", kUntouchedName, kUntouchedNode, kUntouchedSeconds,
     kUntouchedPort, kUntouchedBaud, kUntouchedAnsi},

    // Names are matched as written: the start-up upper-cases the path first.
    {"door_sys-com2-node3-ansi.txt", "door.sys", kUntouchedName, kUntouchedNode, kUntouchedSeconds,
     kUntouchedPort, kUntouchedBaud, kUntouchedAnsi},
    {"unknown_format-exitinfo.txt", "EXITINFO.BBS", kUntouchedName, kUntouchedNode,
     kUntouchedSeconds, kUntouchedPort, kUntouchedBaud, kUntouchedAnsi},
};

fs::path fixturePath(std::string_view fixture) {
  return fs::path(QUIRDEL_TEST_DATA) / "drop_files" / fixture;
}

class DropFileTest : public scripted::SessionFixture {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("drop_files_test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    untouchFields();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  static void untouchFields() {
    session.callerName = kUntouchedName;
    session.nodeNumber = kUntouchedNode;
    session.secondsAllowed = kUntouchedSeconds;
    session.comPort = kUntouchedPort;
    session.baudRate = kUntouchedBaud;
    session.ansiEnabled = kUntouchedAnsi;
  }

  // The fixture under `dropName` in the scratch directory; its full path.
  std::string install(std::string_view fixture, std::string_view dropName) {
    const fs::path target = directory_ / dropName;
    fs::copy_file(fixturePath(fixture), target, fs::copy_options::overwrite_existing);
    return target.string();
  }

  fs::path directory_;
};

TEST_F(DropFileTest, EachFormatAndCase) {
  for (const DropCase& c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) + " as " + c.dropName);
    untouchFields();
    session.dropFilePath = install(c.fixture, c.dropName);
    readDropFile();
    EXPECT_EQ(session.dropFileDir, directory_.string() + "/");
    EXPECT_EQ(session.dropFileName, c.dropName);
    EXPECT_EQ(session.callerName, c.callerName);
    EXPECT_EQ(session.nodeNumber, c.nodeNumber);
    EXPECT_EQ(session.secondsAllowed, c.secondsAllowed);
    EXPECT_EQ(session.comPort, c.comPort);
    EXPECT_EQ(session.baudRate, c.baudRate);
    EXPECT_EQ(session.ansiEnabled, c.ansiEnabled);
    fs::remove(session.dropFilePath);
  }
}

std::string fixtureBytes(std::string_view fixture);

// DORINFOn.DEF's graphics line: 1 and every higher code mean ANSI (ENiGMA½
// writes 2 for an ANSI caller); no number, or one below 1, means none.
struct GraphicsCase {
  const char* line10;
  std::int16_t ansiEnabled;
};

// Columns: line 10 as written, ansiEnabled after reading.
const GraphicsCase kDorInfoGraphics[] = {
    {"0", 0},  {"1", 1}, {"2", 1},    {"3", 1},   {" 2", 1}, {"2.5", 1},
    {"99", 1}, {"-1", 0}, {"", 0},    {"ANSI", 0}, {"Y", 0},
};

TEST_F(DropFileTest, DorInfoGraphicsOfOneOrMoreIsAnsi) {
  std::vector<std::string> lines =
      text::splitLines(fixtureBytes("dorinfo_def-com1-john_smith.txt"));
  for (const GraphicsCase& c : kDorInfoGraphics) {
    SCOPED_TRACE(std::string("line 10 \"") + c.line10 + "\"");
    untouchFields();
    lines.at(9) = c.line10;
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    session.dropFilePath = (directory_ / "DORINFO1.DEF").string();
    std::ofstream(session.dropFilePath, std::ios::binary) << bytes;
    readDropFile();
    EXPECT_EQ(session.ansiEnabled, c.ansiEnabled);
    EXPECT_EQ(session.callerName, "JOHN SMITH");
    EXPECT_EQ(session.secondsAllowed, 3600);
  }
}

TEST_F(DropFileTest, MissingDropFileEndsTheDoorNamingIt) {
  session.dropFilePath = (directory_ / "DOOR.SYS").string();
  EXPECT_EQ(expectDoorEnds([] { readDropFile(); }), 0);
  EXPECT_NE(machine.localTranscript().find("File not found: " + session.dropFilePath),
            std::string::npos);
  EXPECT_EQ(session.callerName, kUntouchedName);
}

TEST_F(DropFileTest, PcboardSysShorterThan112BytesIsAnIllegalFunctionCall) {
  for (const char* name : {"PCBOARD.SYS", "AUNTIE.SYS"}) {
    SCOPED_TRACE(name);
    session.dropFilePath = install("pcboard_sys-111_bytes.bin", name);
    EXPECT_EQ(errorOf([] { readDropFile(); }), sys::kErrorIllegalFunctionCall);
  }
}

TEST_F(DropFileTest, NodeBeyond16BitsIsAnOverflow) {
  session.dropFilePath = install("door_sys-node_too_big.txt", "DOOR.SYS");
  EXPECT_EQ(errorOf([] { readDropFile(); }), sys::kErrorOverflow);
}

// The start-up upper-cases the whole path from the door configuration file,
// so on Linux the directories come back in capitals too.
TEST_F(DropFileTest, LinuxPathUpperCasedByTheStartUp) {
  const std::string written = install("door_sys-com2-node3-ansi.txt", "door.sys");
  session.dropFilePath = text::upperCase(written);
  readDropFile();
  EXPECT_EQ(session.dropFileDir, text::upperCase(directory_.string() + "/"));
  EXPECT_EQ(session.dropFileName, "DOOR.SYS");
  EXPECT_EQ(session.callerName, "John Smith");
  EXPECT_EQ(session.nodeNumber, 3);
  EXPECT_EQ(session.comPort, 2);
}

// A drive letter with no directory: C:DOOR.SYS names DOOR.SYS in the
// current directory of drive C.
TEST_F(DropFileTest, DriveLetterWithoutDirectory) {
  install("door_sys-com2-node3-ansi.txt", "C:DOOR.SYS");
  struct InDirectory {
    explicit InDirectory(const fs::path& to) : previous(fs::current_path()) {
      fs::current_path(to);
    }
    ~InDirectory() { fs::current_path(previous); }
    fs::path previous;
  } inScratch(directory_);
  session.dropFilePath = "C:DOOR.SYS";
  readDropFile();
  EXPECT_EQ(session.dropFileDir, "C:");
  EXPECT_EQ(session.dropFileName, "DOOR.SYS");
  EXPECT_EQ(session.nodeNumber, 3);
  EXPECT_EQ(session.secondsAllowed, 5400);
}

// A caller's name as the BBS copied it from the caller's typing, and as the
// door must hold it: every control byte a blank, everything else as it was
// (codes in the name are made inert where the name is shown, not here).
struct HostileName {
  std::string bytes;
  std::string read;
};

using namespace std::string_literals;

const HostileName kHostileNames[] = {
    {"EVIL\x1b[2JNAME", "EVIL [2JNAME"},
    {"\x1b[25;1H\x1b[0;1;31;40mOWNED", " [25;1H [0;1;31;40mOWNED"},
    {"@X4FRED", "@X4FRED"},
    {"@NAME@ @DATE@", "@NAME@ @DATE@"},
    {"JOHN@X", "JOHN@X"},
    {"TAB\tNUL\0DEL\x7f" "END"s, "TAB NUL DEL END"},
    {"\x07\x08\x0c\x1a" "X", "    X"},
    {"\x9b" "2J \x8e" "LLE", "\x9b" "2J \x8e" "LLE"},
};

// Line ends end a name in the text formats; inside PCBOARD.SYS's fixed field
// they are bytes like the others.
const HostileName kLineEndNames[] = {
    {"CR\rLF\nBOTH\r\n", "CR LF BOTH"},
};

std::string fixtureBytes(std::string_view fixture) {
  return scripted::fileBytes(fixturePath(fixture));
}

// The fixture's lines with the numbered ones (1-based) replaced by `name`.
std::string withNameLines(std::string_view fixture, std::initializer_list<std::size_t> numbers,
                          std::string_view name) {
  std::map<std::size_t, std::string> replaced;
  for (const std::size_t number : numbers) replaced[number] = name;
  return scripted::withLinesReplaced(fixtureBytes(fixture), replaced);
}

struct NameFormat {
  const char* dropName;
  const char* fixture;
  std::initializer_list<std::size_t> nameLines;  // empty: PCBOARD.SYS's field
};

// Columns: drop-file name, fixture, the lines that carry the name.
const NameFormat kNameFormats[] = {
    {"DOOR.SYS", "door_sys-com2-node3-ansi.txt", {10}},
    {"CALLINFO.BBS", "callinfo_bbs-code3-9600.txt", {1}},
    {"SFDOORS.DAT", "sfdoors_dat-2400-node2.txt", {2}},
    {"USERINFO.DAT", "userinfo_dat-9600.txt", {1}},
    {"TRIBBS.SYS", "tribbs_sys-node5-com2.txt", {2}},
    {"CHAIN.TXT", "chain_txt-remote.txt", {3}},
    {"DORINFO1.DEF", "dorinfo_def-com1-john_smith.txt", {7, 8}},  // first and last name
    {"JUMPER01.DAT", "jumper_dat-com1-ansi.txt", {3}},
    {"PCBOARD.SYS", "pcboard_sys-node3-90_minutes.bin", {}},
    {"AUNTIE.SYS", "pcboard_sys-node3-90_minutes.bin", {}},
};

// PCBOARD.SYS with the name in its 25 bytes from position 85, blank-padded.
std::string pcboardWithName(std::string_view name) {
  std::string bytes = fixtureBytes("pcboard_sys-node3-90_minutes.bin");
  std::string field(name.substr(0, 25));
  field.resize(25, ' ');
  bytes.replace(84, 25, field);
  return bytes;
}

TEST_F(DropFileTest, ControlBytesInTheNameBecomeBlanksInEveryFormat) {
  for (const NameFormat& format : kNameFormats) {
    const bool fixedBytes = format.nameLines.size() == 0;
    std::vector<HostileName> names(std::begin(kHostileNames), std::end(kHostileNames));
    if (fixedBytes) names.insert(names.end(), std::begin(kLineEndNames), std::end(kLineEndNames));
    for (const HostileName& name : names) {
      SCOPED_TRACE(std::string(format.dropName) + " with " + name.read);
      untouchFields();
      const std::string bytes = fixedBytes ? pcboardWithName(name.bytes)
                                           : withNameLines(format.fixture, format.nameLines,
                                                           name.bytes);
      const fs::path target = directory_ / format.dropName;
      std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes;
      session.dropFilePath = target.string();
      readDropFile();
      const std::string expected =
          format.nameLines.size() == 2 ? name.read + " " + name.read : name.read;
      EXPECT_EQ(session.callerName, expected);
      fs::remove(target);
    }
  }
}

// DOOR32.SYS, as a BBS of today writes it for a telnet caller.
TEST_F(DropFileTest, ControlBytesInADoor32SysNameBecomeBlanks) {
  for (const HostileName& name : kHostileNames) {
    SCOPED_TRACE(name.read);
    untouchFields();
    const fs::path target = directory_ / "DOOR32.SYS";
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        << "2\r\n5\r\n38400\r\nSomeBBS\r\n7\r\n" + name.bytes + "\r\nann\r\n20\r\n45\r\n1\r\n4\r\n";
    session.dropFilePath = target.string();
    readDropFile();
    EXPECT_EQ(session.callerName, name.read);
    EXPECT_EQ(session.nodeNumber, 4);
  }
}

// The line DOOR32.SYS asks for: comm type 0 is a local session unless its
// handle is a connected socket (WWIV on Linux writes 0 with the caller's
// socket on line 2), which the machine's line decides; a socket the command
// line named (SOCKET:n) stays.
struct Door32LineCase {
  const char* lines1And2;
  sys::LineChoice before;  // as the command line left it
  sys::LineChoice asked;
  std::int16_t comPort;
  bool localUnlessConnected;
};

// Columns: the file's first two lines, the choice before, the choice after,
// the port, whether the choice waits on the handle being connected.
const Door32LineCase kDoor32Lines[] = {
    {"0\r\n6\r\n", {}, {sys::LineKind::kSocketIfConnected, 6}, 0, true},
    {"0\r\n", {}, {sys::LineKind::kSocketIfConnected, -1}, 0, true},
    {"0\r\n6\r\n", {sys::LineKind::kSocket, 7}, {sys::LineKind::kSocket, 7}, 0, false},
    {"2\r\n6\r\n", {}, {sys::LineKind::kSocket, 6}, kUntouchedPort, false},
    {"1\r\n2\r\n", {}, {sys::LineKind::kSerial, -1}, 2, false},
};

TEST_F(DropFileTest, Door32SysCommTypeZeroAsksForTheHandleIfConnected) {
  for (const Door32LineCase& c : kDoor32Lines) {
    SCOPED_TRACE(c.lines1And2);
    startSession();
    untouchFields();
    callState.callerLine.choice = c.before;
    const fs::path target = directory_ / "DOOR32.SYS";
    std::ofstream(target, std::ios::binary | std::ios::trunc) << c.lines1And2;
    session.dropFilePath = target.string();
    readDropFile();
    EXPECT_EQ(callState.callerLine.choice, c.asked);
    EXPECT_EQ(session.comPort, c.comPort);
    EXPECT_EQ(callState.callerLine.localUnlessConnected, c.localUnlessConnected);
  }
}

// A file that fails part way: what was read before the failure stays, in the
// record and in the session the door ends with; the rest is untouched.
struct FailingCase {
  DropCase after;
  std::int16_t errorNumber;
};

const FailingCase kFailingCases[] = {
    // The node byte is missing; the port byte comes after it.
    {{"pcboard_sys-111_bytes.bin", "PCBOARD.SYS", "JOHN SMITH", kUntouchedNode, 1800,
      kUntouchedPort, 9600, 1},
     sys::kErrorIllegalFunctionCall},
    // Line 4's node is too big; lines 1 and 2 were read.
    {{"door_sys-node_too_big.txt", "DOOR.SYS", kUntouchedName, kUntouchedNode, kUntouchedSeconds,
      2, 38400, kUntouchedAnsi},
     sys::kErrorOverflow},
};


TEST_F(DropFileTest, AFailureKeepsWhatWasReadBeforeIt) {
  for (const auto& [c, errorNumber] : kFailingCases) {
    SCOPED_TRACE(c.fixture);
    untouchFields();
    DropFileRecord record = dropFileFieldsNow();
    EXPECT_EQ(errorOf([&] { parseDropFile(c.dropName, fixtureBytes(c.fixture), record); }),
              errorNumber);
    session.dropFilePath = install(c.fixture, c.dropName);
    EXPECT_EQ(errorOf([] { readDropFile(); }), errorNumber);
    for (const DropFileRecord& after : {record, dropFileFieldsNow()}) {
      EXPECT_EQ(after.callerName, c.callerName);
      EXPECT_EQ(after.nodeNumber, c.nodeNumber);
      EXPECT_EQ(after.secondsAllowed, c.secondsAllowed);
      EXPECT_EQ(after.comPort, c.comPort);
      EXPECT_EQ(after.baudRate, c.baudRate);
      EXPECT_EQ(after.ansiEnabled, c.ansiEnabled);
    }
  }
}

struct SplitCase {
  const char* path;
  const char* dir;
  const char* name;
};

const SplitCase kSplitCases[] = {
    {"C:\\BBS\\NODE1\\DOOR.SYS", "C:\\BBS\\NODE1\\", "DOOR.SYS"},
    {"/TMP/X/DOOR.SYS", "/TMP/X/", "DOOR.SYS"},
    {"C:\\BBS/NODE1\\DORINFO1.DEF", "C:\\BBS/NODE1\\", "DORINFO1.DEF"},
    {"/SRV/BBS\\NODE2/CHAIN.TXT", "/SRV/BBS\\NODE2/", "CHAIN.TXT"},
    {"C:DOOR.SYS", "C:", "DOOR.SYS"},
    // The ":" counts only in a path without directories, and only the first.
    {"C:\\BBS\\A:B", "C:\\BBS\\", "A:B"},
    {"C:D:DOOR.SYS", "C:", "D:DOOR.SYS"},
    {"DOOR.SYS", "", "DOOR.SYS"},
    {"C:\\BBS\\", "C:\\BBS\\", ""},
    {"/", "/", ""},
    {"", "", ""},
};

TEST(SplitDropFilePathTest, Cases) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.path);
    const DropFilePathParts parts = splitDropFilePath(c.path);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.name, c.name);
  }
}

}  // namespace
}  // namespace brondex
