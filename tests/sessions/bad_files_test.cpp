// Damaged data files. Every file the door reads (the drop file in each of its
// formats, the message file, the door configuration, the puzzles, the help
// and the score file) is damaged in each of seven ways, one at a time: cut
// short at every byte, its lines ended by LF alone, NUL and high bytes in its
// lines, one line of 1 MiB, a file tens of MiB long, a FIFO in its place
// (which held the door in open(2) for ever) and a link to /dev/zero (read
// until memory ran out). Each time a caller
// who reads the screen plays a whole call. The door must then play on where
// the file is still usable, or end by a clear message or through the error
// trap; it must never crash, never hang, and never leave a score file or a
// bulletin that is not whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "quirdel/puzzle.h"
#include "sessions/fresh_call.h"
#include "sessions/session_helpers.h"
#include "support/door_fixture.h"

namespace scripted {
namespace {

constexpr std::size_t kLongLineBytes = 1 << 20;
constexpr std::uintmax_t kHugeFileBytes = 48u << 20;
constexpr int kScoreFileLines = 20;
// The plain bulletin's lines; the ANSI one has its colour line in front.
constexpr int kBulletinLines = 23;
constexpr int kCallerKeys = 240;
constexpr int kReportedFailures = 5;

// The decimal number `text` starts with; -1 when it starts with no digit.
int leadingNumber(std::string_view text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return -1;
  int number = 0;
  for (std::size_t i = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// The answers of a caller who reads the sysop's screen (every output shows
// there, whatever the line) and types on the local keyboard, which reaches
// the door in a local session too: no instructions, the help ("?" at the
// first move) paged to its end and the score list when asked for, the
// puzzle solved letter by letter, and no second game. Anything else is
// answered with Enter.
class ReadingCaller {
 public:
  struct Wishes {
    bool help = true;
    bool scoreList = true;
  };
  ReadingCaller(ScriptedMachine& machine, Wishes wishes) : machine_(machine), wishes_(wishes) {
    for (int key = 0; key < kCallerKeys; ++key) {
      machine.typeChosen(Side::kLocal, [this] { return nextKey(); });
    }
  }
  ReadingCaller(const ReadingCaller&) = delete;
  ReadingCaller& operator=(const ReadingCaller&) = delete;

 private:
  struct Prompt {
    std::string_view text;
    enum class Answer { kYes, kNo, kScoreList, kCipher, kPlain, kPage } answer;
  };
  static constexpr Prompt kPrompts[] = {
      {"Do you want instructions", Prompt::Answer::kNo},
      {"Replace which letter:", Prompt::Answer::kCipher},
      {"...with which letter:", Prompt::Answer::kPlain},
      {"See the score list", Prompt::Answer::kScoreList},
      {"Do you want to play again", Prompt::Answer::kNo},
      {"Do you want to quit", Prompt::Answer::kYes},
      {" of ", Prompt::Answer::kPage},  // the pager's "Line n of m"
  };
  // The door waits at a prompt it has just printed: the end of the screen's
  // output holds it, however long the output before it was.
  static constexpr std::size_t kTailBytes = 1024;

  // The last place of `text` in `tail`, found forwards: a forward search
  // skips ahead to each first byte and is much the quicker.
  static std::size_t lastPlaceOf(std::string_view tail, std::string_view text) {
    std::size_t last = std::string_view::npos;
    for (std::size_t at = tail.find(text); at != std::string_view::npos; at = tail.find(text, at + 1)) {
      last = at;
    }
    return last;
  }

  std::string nextKey() {
    const std::string& shown = machine_.localTranscript();
    const std::size_t tailStart = shown.size() > kTailBytes ? shown.size() - kTailBytes : 0;
    const std::string_view tail = std::string_view(shown).substr(tailStart);
    const Prompt* latest = nullptr;
    std::size_t latestAt = 0;
    for (const Prompt& prompt : kPrompts) {
      const std::size_t at = lastPlaceOf(tail, prompt.text);
      if (at != std::string_view::npos && (latest == nullptr || at > latestAt)) {
        latest = &prompt;
        latestAt = at;
      }
    }
    if (latest == nullptr) return "\r";
    if (latest->answer == Prompt::Answer::kPage) return pageKey(tail, latestAt);
    const std::size_t promptAt = tailStart + latestAt;
    if (promptAt == answeredAt_) return "\r";
    answeredAt_ = promptAt;
    switch (latest->answer) {
      case Prompt::Answer::kYes: return "Y";
      case Prompt::Answer::kNo: return "N";
      case Prompt::Answer::kScoreList: return wishes_.scoreList ? "Y" : "N";
      case Prompt::Answer::kCipher:
        if (wishes_.help && !helpAsked_) {
          helpAsked_ = true;
          return "?";
        }
        return cipherLetter();
      case Prompt::Answer::kPlain: return std::string(1, plain_);
      case Prompt::Answer::kPage: break;
    }
    return "\r";
  }

  // At the pager's "Line n of m": page down until line m has shown, then
  // leave. Any other " of " is no prompt.
  static std::string pageKey(std::string_view tail, std::size_t ofAt) {
    const std::string_view before = tail.substr(0, ofAt);
    const std::size_t digits = before.find_last_not_of("0123456789");
    const int lineCount = leadingNumber(tail.substr(ofAt + 4));
    if (digits == std::string_view::npos || digits + 1 == before.size() || lineCount < 0 ||
        !before.substr(0, digits + 1).ends_with("Line ")) {
      return "\r";
    }
    return leadingNumber(before.substr(digits + 1)) < lineCount ? "3" : "Q";
  }

  // The first letter of the saying not found yet; a letter that is no
  // cipher letter when there is none, a missed move.
  std::string cipherLetter() {
    const quirdel::PuzzleState& puzzle = quirdel::puzzle;
    for (std::size_t i = 0; i < puzzle.saying.size() && i < puzzle.progressRow.size(); ++i) {
      const char c = puzzle.saying[i];
      if (c >= 'A' && c <= 'Z' && puzzle.progressRow[i] == ' ') {
        plain_ = c;
        return std::string(1, puzzle.cipherRow[i]);
      }
    }
    plain_ = 'A';
    return "A";
  }

  ScriptedMachine& machine_;
  Wishes wishes_;
  std::size_t answeredAt_ = std::string::npos;
  bool helpAsked_ = false;
  char plain_ = 'A';
};

std::string crLfLinesOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string doorSys() {
  return crLfLinesOf({"COM1:", "38400", "", "1", "", "", "", "", "", "JOHN SMITH", "", "", "", "",
                      "", "", "", "3600", "", "GR"});
}

// Comm type 1 (a serial port) on port 1, 60 minutes, ANSI, node 2.
std::string door32Sys() {
  return crLfLinesOf({"1", "1", "38400", "Tarnvel BBS 1.0", "7", "John Smith", "Johnny", "10",
                      "60", "1", "2"});
}

std::string dropFileFixture(const char* name) {
  return testDataFile(std::string("drop_files/") + name);
}

std::string puzzles() {
  std::string bytes;
  // One letter each, so that a puzzle is solved in one move: a call costs
  // little, and truncating at every byte stays cheap.
  for (std::string saying : {"A a.", "O, o!", "I, I."}) {
    saying.resize(quirdel::kSayingBytes, ' ');
    bytes += saying + "\r\n";
  }
  return bytes;
}

// How a call with a damaged file should end.
enum class Outcome {
  kPlays,         // the game recorded and the closing screen shown
  kTrapped,       // the error trap's report, and its line in the log
  kFatalMessage,  // the fatal exit's message, "File not found: ..." here
  kTimeUp,        // the time the drop file allows has run out
};

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPlays: return "plays";
    case Outcome::kTrapped: return "trapped";
    case Outcome::kFatalMessage: return "fatal message";
    case Outcome::kTimeUp: return "time up";
  }
  return "?";
}

std::string doorConfigNaming(const char* dropFile) {
  return std::string(dropFile) + "\r\nThe Test BBS\r\nSam Sysop\r\n\r\n\r\n";
}

std::string messageFile() { return testDataFile("faults/BRONDEX.TXT"); }

std::string helpFile() { return "How to play\r\nName a letter, then its letter.\r\n"; }

struct DataFile {
  const char* name;        // as the door opens it
  std::string (*bytes)();  // its sound contents
  int longLine;            // the line that becomes 1 MiB long
  bool dropFile;           // named by the door configuration's first line
  // What a call needs of the file, cut short: this many lines, begun, and
  // this many bytes. Less is a failure the trap reports.
  int neededLines = 0;
  std::size_t neededBytes = 0;
  Outcome withStrayBytes = Outcome::kPlays;
  Outcome whenHuge = Outcome::kPlays;
};

const DataFile kFiles[] = {
    {"DOOR.SYS", doorSys, 10, true},
    {"DOOR32.SYS", door32Sys, 6, true},
    {"DORINFO1.DEF", [] { return dropFileFixture("dorinfo_def-com1-john_smith.txt"); }, 7, true},
    // Read by byte position: the node at byte 112 must be there.
    {"PCBOARD.SYS", [] { return dropFileFixture("pcboard_sys-node3-90_minutes.bin"); }, 1, true, 0,
     112},
    {"AUNTIE.SYS", [] { return dropFileFixture("pcboard_sys-local.bin"); }, 1, true, 0, 112},
    {"CALLINFO.BBS", [] { return dropFileFixture("callinfo_bbs-code3-9600.txt"); }, 1, true},
    {"SFDOORS.DAT", [] { return dropFileFixture("sfdoors_dat-2400-node2.txt"); }, 2, true},
    {"USERINFO.DAT", [] { return dropFileFixture("userinfo_dat-9600.txt"); }, 1, true},
    {"TRIBBS.SYS", [] { return dropFileFixture("tribbs_sys-node5-com2.txt"); }, 2, true},
    {"CHAIN.TXT", [] { return dropFileFixture("chain_txt-remote.txt"); }, 3, true},
    {"JUMPER01.DAT", [] { return dropFileFixture("jumper_dat-com1-ansi.txt"); }, 3, true},
    // Line 1 is shown on the opening and the closing screen; a call reads
    // lines up to 35.
    {"BRONDEX.TXT", messageFile, 1, false, 35},
    // Line 2, the BBS's name, is shown on every turn screen. Stray bytes in
    // line 1 name a drop file that is not there.
    {"QUIRDEL.CFG", [] { return doorConfigNaming("DOOR.SYS"); }, 2, false, 5, 0,
     Outcome::kFatalMessage},
    // One whole record of 81 bytes at least; more than 32767 records is
    // error 6.
    {"QUIRDEL.DAT", puzzles, 2, false, 0, 81, Outcome::kPlays, Outcome::kTrapped},
    {"QUIRDEL.HLP", helpFile, 2, false},
    // Line 5, the list's title, is shown in the list, goes into both
    // bulletins and is written back as it was.
    {"QUIRDEL.SCR", [] { return testDataFile("QUIRDEL.SCR"); }, 5, false, 20},
};

Files soundInstallation(const DataFile& damaged) {
  Files files = {{"BRONDEX.TXT", messageFile()},
                 {"QUIRDEL.CFG", doorConfigNaming("DOOR.SYS")},
                 {"DOOR.SYS", doorSys()},
                 {"QUIRDEL.DAT", puzzles()},
                 {"QUIRDEL.HLP", helpFile()},
                 {"QUIRDEL.SCR", testDataFile("QUIRDEL.SCR")}};
  if (damaged.dropFile) {
    files.erase("DOOR.SYS");
    files["QUIRDEL.CFG"] = doorConfigNaming(damaged.name);
  }
  files[damaged.name] = damaged.bytes();
  return files;
}

enum class Damage { kCutShort, kLfLineEnds, kStrayBytes, kLongLine, kHuge, kFifo, kEndless };

struct DamageCase {
  const char* name;
  Damage damage;
};

constexpr DamageCase kDamages[] = {{"CutShortAtEveryByte", Damage::kCutShort},
                                   {"LfLineEnds", Damage::kLfLineEnds},
                                   {"NulAndHighBytes", Damage::kStrayBytes},
                                   {"OneMebibyteLine", Damage::kLongLine},
                                   {"TensOfMebibytes", Damage::kHuge},
                                   {"Fifo", Damage::kFifo},
                                   {"LinkToDevZero", Damage::kEndless}};

// What stands in the file's place instead of a file.
enum class StandIn { kNone, kFifo, kLinkToDevZero };

// Each line's start and length, a line end being CR LF, LF or CR.
struct Span {
  std::size_t start;
  std::size_t length;
};

std::vector<Span> lineSpans(std::string_view bytes) {
  std::vector<Span> spans;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    spans.push_back({start, end - start});
    start = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') {
      ++start;
    }
  }
  return spans;
}

std::string withLfLineEnds(std::string bytes) {
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at)) {
    bytes.erase(at, 1);
  }
  return bytes;
}

// In the middle of every line a NUL and a CP437 letter from above 127, and a
// 0xFF at its end, each in place of a byte, so fixed records keep their length.
std::string withStrayBytes(std::string bytes) {
  for (const Span& line : lineSpans(bytes)) {
    if (line.length == 0) continue;
    const std::size_t middle = line.start + line.length / 2;
    bytes[middle] = '\0';
    if (line.length > 2) bytes[middle + 1] = '\x9A';
    if (line.length > 1) bytes[line.start + line.length - 1] = '\xFF';
  }
  return bytes;
}

// Line `number` becomes 1 MiB of text as sysops write it, with colour and
// file codes, as when a file's line ends are lost; a file with fewer lines
// gets it as its last.
std::string withLongLine(std::string bytes, int number) {
  std::string longLine;
  while (longLine.size() < kLongLineBytes) longLine += "Many words @X0Eon one @X0Bline, @NAME@! ";
  longLine.resize(kLongLineBytes);
  const std::vector<Span> lines = lineSpans(bytes);
  const std::size_t index = static_cast<std::size_t>(number - 1);
  if (index < lines.size()) {
    bytes.replace(lines[index].start, lines[index].length, longLine);
  } else {
    bytes += longLine + "\r\n";
  }
  return bytes;
}

// The error trap's report on the sysop's screen: "Error n in Line l" before
// two blanks; "" when there is none.
std::string reportHead(const std::string& shown) {
  for (std::size_t at = shown.find("Error "); at != std::string::npos;
       at = shown.find("Error ", at + 1)) {
    std::string_view rest = std::string_view(shown).substr(at + 6);
    if (rest.starts_with('-')) rest.remove_prefix(1);
    const std::size_t number = rest.find_first_not_of("0123456789");
    if (number == 0 || number == std::string_view::npos) continue;
    rest.remove_prefix(number);
    if (!rest.starts_with(" in Line ")) continue;
    rest.remove_prefix(9);
    const std::size_t line = rest.find_first_not_of("0123456789");
    if (line == 0 || line == std::string_view::npos || !rest.substr(line).starts_with("  ")) continue;
    return shown.substr(at, static_cast<std::size_t>(rest.data() + line - (shown.data() + at)));
  }
  return "";
}

const std::regex kLogLine("(QUIRDEL|BRONDEX) (Error -?\\d+ in Line \\d+) on 01-15-2026 at "
                          "\\d\\d:\\d\\d:\\d\\d\\.\r\n");

bool wholeFileOf(const std::string& bytes, int lines) {
  bool wholeLines = false;
  return crLfLines(bytes, wholeLines) == lines && wholeLines;
}

// How a call ended, or what went wrong in it.
struct Verdict {
  std::optional<Outcome> outcome;
  std::string fault;        // "" when nothing went wrong
  std::string report = "";  // the trap's report head, "" when there is none
};

class BadFiles : public DoorFixture,
                 public ::testing::WithParamInterface<std::tuple<DataFile, DamageCase>> {
 protected:
  const DataFile& file() const { return std::get<0>(GetParam()); }
  const DamageCase& damage() const { return std::get<1>(GetParam()); }

  // One call with the damaged file in place; `sizeOnDisk` makes the file
  // that long with a sparse tail of NUL bytes; `standIn` puts something that
  // is no file in its place.
  Verdict callWith(const std::string& damagedBytes, std::uintmax_t sizeOnDisk = 0,
                   StandIn standIn = StandIn::kNone) {
    Files installed = soundInstallation(file());
    installed[file().name] = damagedBytes;
    replaceInstallation(directory, installed);
    if (sizeOnDisk > damagedBytes.size()) {
      std::filesystem::resize_file(directory / file().name, sizeOnDisk);
      installed[file().name] = fileBytes(directory / file().name);
    }
    if (standIn != StandIn::kNone) {
      const std::filesystem::path path = directory / file().name;
      std::filesystem::remove(path);
      installed.erase(file().name);
      if (standIn == StandIn::kFifo) {
        if (::mkfifo(path.c_str(), 0644) != 0) return {std::nullopt, "no FIFO made", ""};
      } else {
        std::filesystem::create_symlink("/dev/zero", path);
      }
    }

    ScriptedMachine fresh;
    prepareMachine(fresh, directory);
    // The help and the score list cost a call dozens of outputs; only the
    // files they read are worth them.
    const std::string_view name = file().name;
    const ReadingCaller caller(
        fresh, {.help = name == "QUIRDEL.HLP",
                .scoreList = name == "QUIRDEL.SCR" || name == "BRONDEX.TXT"});
    const CallOutcome outcome = runWholeCall();
    return judge(outcome, fresh.localTranscript(), installed);
  }

  Verdict judge(const CallOutcome& call, const std::string& shown, const Files& installed) const {
    if (call.end == CallEnd::kRunaway || call.end == CallEnd::kCrashed) {
      return {std::nullopt, "the door did not end: " + call.detail};
    }
    if (call.exitCode != 0) return {std::nullopt, "exit code " + std::to_string(call.exitCode)};
    // Only the message file holds the closing screen's texts; without them
    // the door ends at once.
    if (call.end == CallEnd::kAtOnce && std::string_view(file().name) != "BRONDEX.TXT") {
      return {std::nullopt, call.detail};
    }
    const Files after = installationFiles(directory);
    Verdict verdict;
    verdict.report = reportHead(shown);
    verdict.fault = logFault(shown, after);
    if (verdict.fault.empty()) verdict.fault = filesFault(shown, installed, after);
    if (!reportHead(shown).empty()) {
      verdict.outcome = Outcome::kTrapped;
    } else if (shown.find("Do you want to play again") != std::string::npos &&
               shown.find("come back soon!") != std::string::npos) {
      verdict.outcome = Outcome::kPlays;
    } else if (shown.find("File not found: ") != std::string::npos) {
      verdict.outcome = Outcome::kFatalMessage;
    } else if (shown.find("Your time is up!") != std::string::npos) {
      verdict.outcome = Outcome::kTimeUp;
    } else if (verdict.fault.empty()) {
      verdict.fault = "the door ended with no reason shown";
    }
    if (verdict.fault.empty() && verdict.outcome == Outcome::kPlays &&
        installed.contains("QUIRDEL.SCR") && after.at("QUIRDEL.SCR") == installed.at("QUIRDEL.SCR")) {
      verdict.fault = "the game was not recorded";
    }
    // The pager's status line shows that the help was read.
    if (verdict.fault.empty() && verdict.outcome == Outcome::kPlays &&
        std::string_view(file().name) == "QUIRDEL.HLP" && shown.find("PgDn") == std::string::npos) {
      verdict.fault = "the help was not shown";
    }
    return verdict;
  }

  // A report comes with its one line in the log, and the log with a report
  // or with a file found missing at start-up (error 53; later, as the help
  // file, it is not logged).
  static std::string logFault(const std::string& shown, const Files& after) {
    const std::string report = reportHead(shown);
    const auto log = after.find("BRONDEX.ERR");
    std::smatch logged;
    if (report.empty() && log != after.end() && shown.find("File not found: ") != std::string::npos &&
        std::regex_match(log->second, logged, kLogLine) &&
        std::string(logged[2]).starts_with("Error 53 in Line ")) {
      return "";
    }
    if (report.empty()) return log == after.end() ? "" : "logged without a report: " + log->second;
    if (log == after.end() || !std::regex_match(log->second, logged, kLogLine) ||
        logged[2] != report) {
      return "the report \"" + report + "\" without its one log line";
    }
    return "";
  }

  // The score file as it was or whole, and changed only by a finished
  // puzzle; every bulletin whole; no temporary file left behind.
  static std::string filesFault(const std::string& shown, const Files& installed,
                                const Files& after) {
    // The messages of a puzzle's last move come from the game itself, not
    // from the message file.
    const bool finished = shown.find("Nice going... you got one!") != std::string::npos ||
                          shown.find("You missed this one... try again.") != std::string::npos;
    const auto score = after.find("QUIRDEL.SCR");
    // No score file was installed when something else stands in its place.
    if (installed.contains("QUIRDEL.SCR")) {
      const std::string& before = installed.at("QUIRDEL.SCR");
      if (score == after.end()) return "the score file is gone";
      if (score->second != before && !wholeFileOf(score->second, kScoreFileLines)) {
        return "a broken score file:\n" + visibleBytes(score->second.substr(0, 2000));
      }
      if (score->second != before && !finished) {
        return "the score file changed with no puzzle finished";
      }
    } else if (score != after.end()) {
      return "a score file was made in place of what stood there";
    }
    for (const auto& [name, bytes] : after) {
      if (installed.contains(name) || name == "BRONDEX.ERR" || name.ends_with(".LCK")) continue;
      if (name.ends_with(".tmp")) return "a temporary file left behind: " + name;
      if (!wholeFileOf(bytes, kBulletinLines) && !wholeFileOf(bytes, kBulletinLines + 1)) {
        return "a broken bulletin " + name + ":\n" + visibleBytes(bytes.substr(0, 2000));
      }
    }
    return "";
  }

  // Reports the first few faults of a case; more would only repeat them.
  void expectCall(const Verdict& verdict, const std::string& variant,
                  std::initializer_list<Outcome> allowed) {
    std::string fault = verdict.fault;
    if (fault.empty() && std::find(allowed.begin(), allowed.end(), *verdict.outcome) == allowed.end()) {
      fault = std::string("ended as ") + outcomeName(*verdict.outcome) + ", not as " +
              outcomeName(*allowed.begin());
    }
    if (fault.empty() || ++failures_ > kReportedFailures) return;
    ADD_FAILURE() << file().name << " " << damage().name << variant << ": " << fault;
  }

  // Whether a file cut to `kept` bytes still holds all a call reads of it.
  bool usableWhenCut(const std::string& sound, std::size_t kept) const {
    const std::string cut = sound.substr(0, kept);
    return static_cast<int>(lineSpans(cut).size()) >= file().neededLines && kept >= file().neededBytes;
  }

 private:
  int failures_ = 0;
};

TEST_P(BadFiles, PlaysOnOrEndsClearlyAndLeavesEveryFileWhole) {
  const std::string sound = file().bytes();
  const Verdict soundCall = callWith(sound);
  ASSERT_TRUE(soundCall.fault.empty()) << soundCall.fault;
  ASSERT_EQ(soundCall.outcome, Outcome::kPlays) << "the sound installation does not play";

  switch (damage().damage) {
    case Damage::kCutShort:
      // A drop file cut short may give the caller a time that runs out at once.
      for (std::size_t kept = 0; kept < sound.size(); ++kept) {
        const bool usable = usableWhenCut(sound, kept);
        expectCall(callWith(sound.substr(0, kept)), ", " + std::to_string(kept) + " bytes kept",
                   usable ? std::initializer_list<Outcome>{Outcome::kPlays, Outcome::kTimeUp}
                          : std::initializer_list<Outcome>{Outcome::kTrapped});
      }
      break;
    case Damage::kLfLineEnds:
      expectCall(callWith(withLfLineEnds(sound)), "", {Outcome::kPlays});
      break;
    case Damage::kStrayBytes:
      expectCall(callWith(withStrayBytes(sound)), "", {file().withStrayBytes});
      break;
    case Damage::kLongLine:
      expectCall(callWith(withLongLine(sound, file().longLine)), "", {Outcome::kPlays});
      break;
    case Damage::kHuge:
      expectCall(callWith(sound, kHugeFileBytes), "", {file().whenHuge});
      break;
    case Damage::kFifo:
    case Damage::kEndless: {
      // Refused as a file that may not be read is, through the trap: error 70.
      Verdict verdict = callWith(
          sound, 0, damage().damage == Damage::kFifo ? StandIn::kFifo : StandIn::kLinkToDevZero);
      if (verdict.fault.empty() && verdict.outcome == Outcome::kTrapped &&
          !verdict.report.starts_with("Error 70 ")) {
        verdict.fault = "reported as " + verdict.report + ", not as error 70";
      }
      expectCall(verdict, "", {Outcome::kTrapped});
      break;
    }
  }
}

void PrintTo(const DataFile& file, std::ostream* out) { *out << file.name; }
void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }

std::string caseName(const ::testing::TestParamInfo<std::tuple<DataFile, DamageCase>>& info) {
  std::string name;
  for (const char c : std::string(std::get<0>(info.param).name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
  }
  return name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BadFiles,
                         ::testing::Combine(::testing::ValuesIn(kFiles), ::testing::ValuesIn(kDamages)),
                         caseName);

// A message file that ends before the error descriptions (lines 36 to 90)
// still gives the sysop the report's head and the log line: before, the
// missing description cut the report short and nothing was logged, so the
// door ended with no trace of why.
class ShortMessageFile : public DoorFixture {};

TEST_F(ShortMessageFile, TrapWithoutADescriptionLineStillReportsAndLogs) {
  const std::vector<Span> lines = lineSpans(messageFile());
  writeFile("BRONDEX.TXT", messageFile().substr(0, lines[35].start));
  std::filesystem::remove(directory / "QUIRDEL.DAT");
  machine.type(Side::kCaller, "N\r");

  EXPECT_EQ(runCall(), 0);
  EXPECT_THAT(machine.localTranscript(), ::testing::HasSubstr("Error 53 in Line 4200  \r\n"));
  EXPECT_TRUE(std::regex_match(fileBytes(directory / "BRONDEX.ERR"),
                               std::regex("QUIRDEL Error 53 in Line 4200 on 01-15-2026 at "
                                          "10:00:\\d\\d\\.\r\n")))
      << visibleBytes(fileBytes(directory / "BRONDEX.ERR"));
  // The closing screen's lines are there, so the door ends in order.
  EXPECT_THAT(callerScreen(), ::testing::HasSubstr("Returning you to The Test BBS"));
}

}  // namespace
}  // namespace scripted
