// The door probe: starts the real door on one of its real lines, plays the
// caller's side and reports what it saw as "key=value" lines on standard
// error (or in --log FILE). bench/run calls it once per whole-process
// figure; the end-to-end tests play their calls on real lines with it.
//
//   door_probe idle    --line L --seconds S -- DOOR ARGS   CPU and wake-ups of a
//                                                          door waiting at a prompt
//   door_probe watch   --pid P --seconds S                 the same, of a door
//                                                          started elsewhere
//   door_probe echo    --line L --keys N -- DOOR ARGS      key-to-echo latency; with
//                      [--await-file F]                    --await-file it times only
//                      [-- FLOOR ARGS]                     once F exists (a watcher is
//                      [--instances N]                     on); with FLOOR ARGS the
//                      [--samples FILE]                    door and that program take
//                                                          the keys in turn; with N,
//                                                          N of each take their turns;
//                                                          --samples writes each timed
//                                                          key ("door MS", "floor MS")
//   door_probe startup --runs N -- DOOR ARGS               launch to the first prompt
//   door_probe launch  --line L --runs N --floor F         launch to the first screen
//                      --capture FILE -- DOOR ARGS         byte and to the first prompt,
//                                                          beside the floor program F
//                                                          given the door's first
//                                                          screen (captured to FILE)
//   door_probe game    --saying TEXT -- DOOR ARGS          peak memory of a played game
//   door_probe help    --runs N -- DOOR ARGS               "Y" to the help file's first page
//   door_probe exit    --line L --event E -- DOOR ARGS     end of call to exit, and
//                      [--play] [--capture FILE] [--stuck]  the CPU it took; with
//                                                          --play the first
//                                                          question answered and
//                                                          one move made first
//   door_probe flood   --line L --seconds S -- DOOR ARGS   peak memory of a door fed
//                                                          without pause
//   door_probe dropped --line L --dropped N -- DOOR ARGS   N bytes that the key filter
//                                                          drops and an answer, to the
//                                                          next screen
//   door_probe many    --line L --doors N --seconds S      N doors started at once,
//                      -- DOOR ARGS                        each on a line of its own
//                                                          ({node} in an argument
//                                                          is the door's number):
//                                                          until all had started and
//                                                          all asked their first
//                                                          question, their summed
//                                                          PSS, and their CPU and
//                                                          wake-ups as all wait S s
//   door_probe listen  --port-file F -- DOOR ARGS          the door handed the
//                                                          socket of the first
//                                                          loopback caller (telnet)
//   door_probe mirror  [STDIO | SOCKET:n]                  a minimal echo program,
//                                                          the floor of the echo figure
//
// L is stdio, stdio-tcp, socket or pty; E is eof, hup, close, term (SIGTERM,
// and the closing screen awaited) or kill (SIGKILL). DOOR ARGS are the
// program and its configuration file; the probe adds the word that names the
// line (STDIO, SOCKET:n). `echo ... -- door_probe mirror` times the line
// itself. --capture writes the caller's bytes of the first game screen;
// --stuck (stdio) starts the door on a pipe that is already full. An exit
// on stdio also reports whether the open file descriptions that the door
// shares with the BBS stayed blocking while it ran and after it ended.
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "probe_clock.h"
#include "probe_lines.h"
#include "probe_mirror.h"
#include "probe_process.h"

namespace probe {
namespace {

constexpr std::string_view kFirstPrompt = "Do you want instructions";
constexpr std::string_view kMovePrompt = "Replace which letter:";
constexpr std::string_view kPlainLetterPrompt = "with which letter:";
constexpr std::string_view kListOffer = "Do you want to see the high scores";
constexpr std::string_view kPause = "<Press any key to continue>";
constexpr std::string_view kPlayAgain = "Do you want to play again";
constexpr std::string_view kRightGuess = "Nice going";
constexpr std::string_view kClosingScreen = "Returning you to";
// The turn screen, which follows the answer to the instructions question,
// begins by clearing the screen.
constexpr std::string_view kClearScreen = "\x1b[2J";
// The door throws away keys that arrive while it is still showing a prompt,
// so a key waits until the line has been quiet this long: the door waits.
constexpr int kQuietMillis = 100;
constexpr int kExitLimitMillis = 5000;
// A call ended by the test: SIGTERM's closing screen pauses for 3 s, and a
// door on a stuck line first stops waiting for it.
constexpr int kCallEndLimitMillis = 15'000;
// A telnet caller's call lasts as long as the test that plays it.
constexpr int kListenedCallLimitMillis = 120'000;
constexpr unsigned kProbeDeadlineSeconds = 240;

struct Options {
  std::string mode;
  std::string log;
  LineKind line = LineKind::kStdio;
  double seconds = 30;
  int keys = 200;
  int runs = 20;
  int doors = 64;
  int instances = 1;  // echo: how many of the door, and of the floor, take turns
  double keyGapMillis = 5;
  pid_t pid = 0;
  std::string saying;
  std::string event = "eof";
  int dropped = 1000;
  std::string drop = "mix";
  double limitMillis = 10'000;
  double ceilingMib = 1024;
  bool play = false;
  std::string capture;
  bool stuck = false;
  std::string portFile;
  std::string floor;
  std::string awaitFile;
  std::string samples;  // echo: where each timed key goes, one a line
  std::vector<std::string> door;
  std::vector<std::string> floorProgram;  // echo: the words after a second "--"
};

FILE* report = stderr;

void say(const std::string& key, const std::string& value) {
  std::fprintf(report, "%s=%s\n", key.c_str(), value.c_str());
  std::fflush(report);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

[[noreturn]] void fail(const std::string& why, pid_t door = 0) {
  say("error", why);
  if (door > 0) {
    ::kill(door, SIGKILL);
    ::waitpid(door, nullptr, 0);
  }
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  if (argc < 2) fail("no mode");
  options.mode = argv[1];
  int i = 2;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string option = argv[i];
    if (option == "--play" || option == "--stuck") {
      (option == "--play" ? options.play : options.stuck) = true;
      continue;
    }
    if (i + 1 >= argc) fail("no value for " + option);
    const std::string value = argv[++i];
    if (option == "--log") {
      options.log = value;
    } else if (option == "--line") {
      if (!lineKindNamed(value, options.line)) fail("no line " + value);
    } else if (option == "--seconds") {
      options.seconds = std::stod(value);
    } else if (option == "--keys") {
      options.keys = std::stoi(value);
    } else if (option == "--runs") {
      options.runs = std::stoi(value);
    } else if (option == "--doors") {
      options.doors = std::stoi(value);
    } else if (option == "--instances") {
      options.instances = std::max(1, std::stoi(value));
    } else if (option == "--samples") {
      options.samples = value;
    } else if (option == "--key-gap-ms") {
      options.keyGapMillis = std::stod(value);
    } else if (option == "--pid") {
      options.pid = std::stoi(value);
    } else if (option == "--saying") {
      options.saying = value;
    } else if (option == "--event") {
      options.event = value;
    } else if (option == "--dropped") {
      options.dropped = std::stoi(value);
    } else if (option == "--drop") {
      options.drop = value;
    } else if (option == "--limit-ms") {
      options.limitMillis = std::stod(value);
    } else if (option == "--ceiling-mib") {
      options.ceilingMib = std::stod(value);
    } else if (option == "--capture") {
      options.capture = value;
    } else if (option == "--port-file") {
      options.portFile = value;
    } else if (option == "--floor") {
      options.floor = value;
    } else if (option == "--door-cpu") {
      startDoorsOnCpu(std::stoi(value));
    } else if (option == "--await-file") {
      options.awaitFile = value;
    } else {
      fail("unknown option " + option);
    }
  }
  for (++i; i < argc && std::string(argv[i]) != "--"; ++i) options.door.emplace_back(argv[i]);
  for (++i; i < argc; ++i) options.floorProgram.emplace_back(argv[i]);
  if (options.mode != "watch" && options.door.empty()) fail("no door to start");
  return options;
}

// Nearest-rank percentile of the values, which it sorts.
double percentile(std::vector<double>& values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

void awaitFirstPrompt(DoorOnLine& door) {
  if (!door.waitFor(kFirstPrompt)) fail("the instructions question never came", door.pid());
}

// The rest of the prompt's bytes, and the door's flush of type-ahead: the
// line stays quiet for a while, and the door waits for a key. Every key the
// probe types waits for this first.
void awaitQuiet(DoorOnLine& door) {
  for (std::size_t seen = 0; seen != door.bytes().size();) {
    seen = door.bytes().size();
    if (!door.receive(kQuietMillis)) fail("the line closed", door.pid());
  }
}

// The exit code, or "signal" for a door that a signal ended.
std::string exitCode(int status) {
  return WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "signal";
}

std::string statusText(int status) {
  if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Ends the call by closing the caller's side and reports the exit code.
void hangUpAndReap(DoorOnLine& door) {
  door.closeCallerSide();
  const std::optional<Exited> exited = awaitExit(door.pid(), kExitLimitMillis);
  if (!exited) fail("the door did not leave once the caller had gone");
  say("exit", exitCode(exited->status));
}

void measureWaiting(pid_t pid, double seconds) {
  const std::optional<ProcessSample> before = sampleProcess(pid);
  const std::int64_t from = monotonicNanos();
  sleepMillis(seconds * 1000);
  const std::optional<ProcessSample> after = sampleProcess(pid);
  const double elapsed = static_cast<double>(monotonicNanos() - from) / 1e9;
  if (!before || !after) fail("the door's /proc entries could not be read");
  const double cpuPercent =
      100.0 * static_cast<double>(after->cpuNanos - before->cpuNanos) / (elapsed * 1e9);
  const double wakeups = static_cast<double>(after->contextSwitches - before->contextSwitches);
  say("idle_seconds", fixed(elapsed, 3));
  say("idle_cpu_nanos", std::to_string(after->cpuNanos - before->cpuNanos));
  say("idle_cpu_percent", fixed(cpuPercent, 5));
  say("idle_wakeups_per_second", fixed(wakeups / elapsed, 3));
}

int runIdle(const Options& options) {
  DoorOnLine door(options.line, options.door);
  watchChild(door.pid());
  awaitFirstPrompt(door);
  // Let the start-up's last output settle before the waiting is measured.
  sleepMillis(1000);
  measureWaiting(door.pid(), options.seconds);
  hangUpAndReap(door);
  return 0;
}

int runWatch(const Options& options) {
  if (options.pid <= 0) fail("no --pid");
  measureWaiting(options.pid, options.seconds);
  return 0;
}

// Keys at the instructions question, which echoes what is typed and takes
// one letter: a Y, then a backspace that takes it away again, and so on.
// Each key is sent once the door has settled down to wait, and timed until
// the first byte of its echo arrives.
struct EchoTimes {
  std::vector<double> millis;
  int keys = 0;
};

// With `firstUntimed` the block's first key is sent and echoed but not timed:
// the first key after the other program's block finds the caches cold.
void timeKeys(DoorOnLine& door, int count, double gapMillis, EchoTimes& times, bool firstUntimed) {
  for (int n = 0; n < count; ++n, ++times.keys) {
    const bool letter = times.keys % 2 == 0;
    const std::string_view key = letter ? "Y" : "\b";
    const std::string_view echo = letter ? "Y" : "\b \b";
    const std::string number = std::to_string(times.keys + 1);
    sleepMillis(gapMillis);
    const std::size_t sentFrom = door.bytes().size();
    door.setMark(sentFrom);
    const std::int64_t sentAt = monotonicNanos();
    if (!door.send(key)) fail("the line took no key", door.pid());
    if (!door.receive(2000) || door.bytes().size() == sentFrom) {
      fail("no echo of key " + number, door.pid());
    }
    const std::int64_t firstByteAt = door.lastReadAtNanos();
    if (!door.waitFor(echo, 2000)) fail("no echo of key " + number, door.pid());
    // What was timed must be the echo: only a colour sequence may lead it.
    const std::size_t echoAt = door.mark() - echo.size();
    for (const std::string& shown :
         shownLines(std::string_view(door.bytes()).substr(sentFrom, echoAt - sentFrom))) {
      if (!shown.empty()) fail("key " + number + " got \"" + shown + "\" before its echo", door.pid());
    }
    if (n > 0 || !firstUntimed) times.millis.push_back(nanosToMillis(firstByteAt - sentAt));
  }
}

void sayEchoTimes(const std::string& prefix, EchoTimes& times, std::int64_t cpuNanos) {
  const double worst = *std::max_element(times.millis.begin(), times.millis.end());
  say(prefix + "echo_keys", std::to_string(times.keys));
  say(prefix + "echo_keys_timed", std::to_string(times.millis.size()));
  say(prefix + "echo_median_ms", fixed(percentile(times.millis, 0.5), 4));
  say(prefix + "echo_p99_ms", fixed(percentile(times.millis, 0.99), 4));
  say(prefix + "echo_max_ms", fixed(worst, 4));
  say(prefix + "echo_cpu_per_key_us",
      fixed(static_cast<double>(cpuNanos) / 1e3 / std::max(times.keys, 1), 2));
}

// Every timed key, so that runs taken at different moments can be pooled:
// their median is that of all their keys, not a median of medians.
void writeEchoSamples(const std::string& path, const EchoTimes& door, const EchoTimes& floor) {
  std::ofstream out(path, std::ios::trunc);
  for (const double millis : door.millis) out << "door " << fixed(millis, 4) << '\n';
  for (const double millis : floor.millis) out << "floor " << fixed(millis, 4) << '\n';
  if (!out.flush()) fail("the samples could not be written to " + path);
}

std::int64_t cpuNanosOf(pid_t pid) {
  const std::optional<ProcessSample> sample = sampleProcess(pid);
  if (!sample) fail("the door's /proc entries could not be read", pid);
  return sample->cpuNanos;
}

// With a floor program (the words after a second "--"), the door and the
// floor wait side by side and take the keys in turn, kEchoBlock at a time,
// so that whatever else the machine does weighs on both alike; each one's
// CPU is counted over the whole run, what it does after a block and the
// untimed first key of each block included.
constexpr int kEchoBlock = 50;

// The floor starts first and is asked its question before the door starts:
// on a pty each start writes the drop file that names the port. With more
// than one instance, the doors (and the floors) take the blocks in turn, and
// the medians are those of a few processes rather than of one: the door
// beside a copy of itself came out up to 8% apart with one of each.
int runEcho(const Options& options) {
  std::vector<std::unique_ptr<DoorOnLine>> floors, doors;
  for (int instance = 0; instance < options.instances; ++instance) {
    if (!options.floorProgram.empty()) {
      floors.push_back(std::make_unique<DoorOnLine>(options.line, options.floorProgram));
      watchAnotherChild(floors.back()->pid());
      awaitFirstPrompt(*floors.back());
    }
    doors.push_back(std::make_unique<DoorOnLine>(options.line, options.door));
    watchAnotherChild(doors.back()->pid());
    awaitFirstPrompt(*doors.back());
  }
  if (!options.awaitFile.empty()) {
    struct stat status {};
    for (int look = 0; ::stat(options.awaitFile.c_str(), &status) != 0; ++look) {
      if (look == 300) fail("no " + options.awaitFile + " within 30 seconds", doors[0]->pid());
      sleepMillis(100);
    }
  }
  for (auto& door : doors) awaitQuiet(*door);
  for (auto& floor : floors) awaitQuiet(*floor);
  const auto cpuOf = [](const std::vector<std::unique_ptr<DoorOnLine>>& programs) {
    std::int64_t nanos = 0;
    for (const auto& program : programs) nanos += cpuNanosOf(program->pid());
    return nanos;
  };
  const std::int64_t doorBefore = cpuOf(doors);
  const std::int64_t floorBefore = cpuOf(floors);
  const bool inTurns = !floors.empty() || doors.size() > 1;
  EchoTimes doorTimes, floorTimes;
  // Which of the two goes first changes from one turn to the next: the
  // second of a turn has come out a few microseconds sooner, whichever it was.
  for (std::size_t turn = 0; doorTimes.keys < options.keys; ++turn) {
    const int block = inTurns ? std::min(kEchoBlock, options.keys - doorTimes.keys) : options.keys;
    const auto floorsBlock = [&] {
      timeKeys(*floors[turn % floors.size()], block, options.keyGapMillis, floorTimes, true);
    };
    const bool floorFirst = !floors.empty() && turn % 2 == 1;
    if (floorFirst) floorsBlock();
    timeKeys(*doors[turn % doors.size()], block, options.keyGapMillis, doorTimes, inTurns);
    if (!floors.empty() && !floorFirst) floorsBlock();
  }
  // The door's last drawing of the sysop's screen comes after its last echo.
  sleepMillis(kQuietMillis);
  if (!options.samples.empty()) writeEchoSamples(options.samples, doorTimes, floorTimes);
  sayEchoTimes("", doorTimes, cpuOf(doors) - doorBefore);
  if (!floors.empty()) {
    sayEchoTimes("floor_", floorTimes, cpuOf(floors) - floorBefore);
    for (auto& floor : floors) {
      floor->closeCallerSide();
      if (!awaitExit(floor->pid(), kExitLimitMillis)) fail("the floor did not leave");
    }
  }
  // One exit code is reported, the last door's: a report ends with it.
  for (std::size_t n = 0; n + 1 < doors.size(); ++n) {
    doors[n]->closeCallerSide();
    const std::optional<Exited> exited = awaitExit(doors[n]->pid(), kExitLimitMillis);
    if (!exited) fail("the door did not leave once the caller had gone", doors[n]->pid());
    if (!WIFEXITED(exited->status) || WEXITSTATUS(exited->status) != 0) {
      fail("a door ended with " + statusText(exited->status), doors[n]->pid());
    }
  }
  hangUpAndReap(*doors.back());
  return 0;
}

int runStartup(const Options& options) {
  std::vector<double> millis;
  for (int run = 0; run < options.runs; ++run) {
    DoorOnLine door(LineKind::kStdio, options.door);
    watchChild(door.pid());
    awaitFirstPrompt(door);
    millis.push_back(nanosToMillis(door.lastReadAtNanos() - door.startedAtNanos()));
    hangUpAndReap(door);
  }
  const double worst = *std::max_element(millis.begin(), millis.end());
  say("startup_runs", std::to_string(millis.size()));
  say("startup_median_ms", fixed(percentile(millis, 0.5), 3));
  say("startup_max_ms", fixed(worst, 3));
  return 0;
}

// One launch on the line: the time from fork to the read that brought the
// first byte, and to the read that completed the instructions question.
struct Launch {
  double firstByteMillis;
  double promptMillis;
};

Launch launchOnce(LineKind line, const std::vector<std::string>& program, std::string* screen) {
  DoorOnLine door(line, program);
  watchChild(door.pid());
  while (door.bytes().empty()) {
    if (!door.receive(10'000) || door.bytes().empty()) fail("nothing came", door.pid());
  }
  const std::int64_t firstAt = door.lastReadAtNanos();
  awaitFirstPrompt(door);
  const Launch launch{nanosToMillis(firstAt - door.startedAtNanos()),
                      nanosToMillis(door.lastReadAtNanos() - door.startedAtNanos())};
  if (screen != nullptr) {
    awaitQuiet(door);
    *screen = door.bytes();
  }
  hangUpAndReap(door);
  return launch;
}

// The door and the floor program launched in turn on the same kind of line,
// so that the machine's load weighs on both alike. A first launch of the
// door, not timed, captures its first screen (everything up to the line's
// going quiet at the first question), which the floor is then given.
int runLaunch(const Options& options) {
  if (options.floor.empty() || options.capture.empty()) fail("launch needs --floor and --capture");
  std::string screen;
  launchOnce(options.line, options.door, &screen);
  std::ofstream(options.capture, std::ios::binary) << screen;
  const std::vector<std::string> floor = {options.floor, options.capture};
  std::vector<double> doorFirst, doorPrompt, floorFirst, floorPrompt;
  for (int run = 0; run < options.runs; ++run) {
    const Launch door = launchOnce(options.line, options.door, nullptr);
    doorFirst.push_back(door.firstByteMillis);
    doorPrompt.push_back(door.promptMillis);
    const Launch least = launchOnce(options.line, floor, nullptr);
    floorFirst.push_back(least.firstByteMillis);
    floorPrompt.push_back(least.promptMillis);
  }
  say("launch_runs", std::to_string(options.runs));
  say("launch_screen_bytes", std::to_string(screen.size()));
  say("launch_first_byte_median_ms", fixed(percentile(doorFirst, 0.5), 3));
  say("launch_prompt_median_ms", fixed(percentile(doorPrompt, 0.5), 3));
  say("floor_first_byte_median_ms", fixed(percentile(floorFirst, 0.5), 3));
  say("floor_prompt_median_ms", fixed(percentile(floorPrompt, 0.5), 3));
  return 0;
}

void answerAfter(DoorOnLine& door, std::string_view prompt, std::string_view answer) {
  if (!door.waitForShown(prompt)) fail("never asked: " + std::string(prompt), door.pid());
  awaitQuiet(door);
  if (!door.send(answer)) fail("the line took no answer", door.pid());
}

// Answers "no instructions" and makes one move, every step seen: the turn
// screen (captured to `capture` unless that is empty) and whether the move
// was a right one.
void playFirstMove(DoorOnLine& door, const std::string& capture) {
  answerAfter(door, kFirstPrompt, "n\r");
  if (!door.waitFor(kMovePrompt)) fail("no turn screen after the instructions question", door.pid());
  say("saw", "game screen");
  if (!capture.empty()) {
    const std::string& bytes = door.bytes();
    std::ofstream(capture, std::ios::binary) << bytes.substr(bytes.rfind(kClearScreen));
  }
  awaitQuiet(door);
  door.send("A\r");
  answerAfter(door, kPlainLetterPrompt, "B\r");
  const std::size_t answeredAt = door.bytes().size();
  if (!door.waitFor(kMovePrompt)) fail("no turn screen for the next move", door.pid());
  say("move", door.bytes().find(kRightGuess, answeredAt) != std::string::npos ? "right" : "missed");
}

// One call that ends with --event: once the door waits at its first
// question (or, with --play, for the next move; with --stuck, a second after
// it started on a full pipe), the call is ended and the door timed out.
int runExit(const Options& options) {
  const bool stdio = options.line == LineKind::kStdio;
  if (options.stuck && !stdio) fail("--stuck needs --line stdio");
  DoorOnLine door(options.line, options.door, {.stuck = options.stuck, .holdDoorEnds = stdio});
  watchChild(door.pid());
  if (options.stuck) {
    sleepMillis(1000);
  } else if (options.play) {
    playFirstMove(door, options.capture);
  } else {
    awaitFirstPrompt(door);
  }
  if (!options.stuck) awaitQuiet(door);
  if (stdio) say("flags_during", door.doorEndsBlocking());
  // Its CPU so far, on the clock that wait4's times add up to.
  const std::optional<ProcessSample> before = sampleProcess(door.pid());
  const std::int64_t eventAt = monotonicNanos();
  if (options.event == "eof") {
    if (options.line == LineKind::kSocket || options.line == LineKind::kStdioTcp) {
      door.shutDownSending();
    } else {
      door.closeCallerSide();
    }
  } else if (options.event == "hup") {
    door.hangUp();
  } else if (options.event == "close") {
    door.closeCallerSide();
  } else if (options.event == "term") {
    door.sendSignal(SIGTERM);
    if (!options.stuck) {
      say("closing_screen", door.waitFor(kClosingScreen, 15'000) ? "yes" : "no");
    }
  } else if (options.event == "kill") {
    door.sendSignal(SIGKILL);
  } else {
    fail("unknown event " + options.event, door.pid());
  }
  const std::optional<Exited> exited = awaitExit(door.pid(), kCallEndLimitMillis);
  if (!exited) fail("the door was still running " + std::to_string(kCallEndLimitMillis) + " ms later");
  say("exit", exitCode(exited->status));
  say("exit_after_ms", fixed(nanosToMillis(exited->atNanos - eventAt), 3));
  if (before) {
    say("exit_cpu_us", fixed(static_cast<double>(exited->cpuMicros * 1000 - before->cpuNanos) / 1000.0, 1));
  }
  if (stdio) say("flags_after", door.doorEndsBlocking());
  return 0;
}

// A telnet caller, who connects to the port written to --port-file: the
// door inherits the connection's socket, its handle in DOOR32.SYS as the BBS
// writes it, and the call lasts until the door leaves.
int runListen(const Options& options) {
  if (options.portFile.empty()) fail("no --port-file");
  std::uint16_t port = 0;
  const int listener = loopbackListener(port);
  std::ofstream(options.portFile) << port << "\n";
  const int caller = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (caller < 0) fail("accept");
  std::ofstream("DOOR32.SYS", std::ios::binary)
      << "2\r\n" << caller << "\r\n38400\r\ndoor_probe\r\n1\r\n"
      << "Tess Telnet\r\ntess\r\n10\r\n60\r\n1\r\n1\r\n";
  const std::int64_t startedAt = monotonicNanos();
  const pid_t door = forkDoor(options.door, -1, -1, caller);
  ::close(caller);
  watchChild(door);
  say("door_pid", std::to_string(door));
  const std::optional<Exited> exited = awaitExit(door, kListenedCallLimitMillis);
  if (!exited) fail("the door was still running " + std::to_string(kListenedCallLimitMillis) + " ms later");
  say("exit", exitCode(exited->status));
  say("exit_after_ms", fixed(nanosToMillis(exited->atNanos - startedAt), 3));
  return 0;
}

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The turn screen's cipher row is the saying with every letter replaced by
// another, the same one wherever it stands; it is found among the rows of
// the latest screen. Answers the moves that solve it: cipher letter, plain
// letter, in the order the letters first occur.
std::vector<std::pair<char, char>> solvingMoves(const std::string& bytes,
                                                const std::string& saying) {
  const std::size_t clear = bytes.rfind("\x1b[2J");
  const std::size_t screenStart = clear == std::string::npos ? 0 : clear;
  const std::string plain = withoutTrailingBlanks(saying);
  for (const std::string& row : shownLines(std::string_view(bytes).substr(screenStart))) {
    const std::string cipher = withoutTrailingBlanks(row);
    if (cipher.size() != plain.size()) continue;
    std::map<char, char> plainOf;
    std::map<char, char> cipherOf;
    std::vector<std::pair<char, char>> moves;
    bool fits = true;
    for (std::size_t i = 0; i < plain.size() && fits; ++i) {
      const char p = plain[i];
      const char c = cipher[i];
      if (!isLetter(p) || !isLetter(c)) {
        fits = p == c;
        continue;
      }
      const auto [atPlain, newPlain] = plainOf.emplace(c, p);
      const auto [atCipher, newCipher] = cipherOf.emplace(p, c);
      fits = c != p && atPlain->second == p && atCipher->second == c;
      if (newPlain && newCipher) moves.emplace_back(c, p);
    }
    if (fits) return moves;
  }
  return {};
}

// The pager's status line ("Line 23 of 40" and the colour after it) that
// arrives after the mark: the lines shown so far and the file's lines.
bool awaitPagerStatus(DoorOnLine& door, int& shown, int& total) {
  const std::int64_t deadline = monotonicNanos() + 10'000'000'000;
  while (monotonicNanos() < deadline) {
    for (std::size_t at = door.bytes().find("Line ", door.mark()); at != std::string::npos;
         at = door.bytes().find("Line ", at + 1)) {
      if (door.bytes().find('\x1b', at) != std::string::npos &&
          std::sscanf(door.bytes().c_str() + at, "Line %d of %d", &shown, &total) == 2) {
        return true;
      }
    }
    if (!door.receive(100)) return false;
  }
  return false;
}

// Pages through the help file to its end (the door insists on it), then Q.
void readHelpToTheEnd(DoorOnLine& door) {
  for (int page = 0; page < 100; ++page) {
    int shown = 0;
    int total = 0;
    if (!awaitPagerStatus(door, shown, total)) {
      fail("the pager's status line never came", door.pid());
    }
    awaitQuiet(door);
    door.setMark(door.bytes().size());
    door.send(shown >= total ? "Q" : "3");
    if (shown >= total) return;
  }
  fail("the help file had no end", door.pid());
}

// A whole call: the instructions read through the pager, the saying solved
// move by move, the result recorded, the score list shown, and the door left
// through its closing screen. The peak resident set is the figure.
int runGame(const Options& options) {
  if (options.saying.empty()) fail("no --saying");
  DoorOnLine door(LineKind::kStdio, options.door);
  watchChild(door.pid());
  answerAfter(door, kFirstPrompt, "Y\r");
  readHelpToTheEnd(door);
  if (!door.waitFor(kMovePrompt)) fail("no turn screen after the help", door.pid());
  const std::vector<std::pair<char, char>> moves =
      solvingMoves(door.bytes(), upperCased(options.saying));
  if (moves.empty()) fail("the turn screen shows no cipher of the saying", door.pid());
  for (std::size_t move = 0; move < moves.size(); ++move) {
    if (move > 0 && !door.waitFor(kMovePrompt)) {
      fail("no turn screen for the next move", door.pid());
    }
    awaitQuiet(door);
    door.send(std::string(1, moves[move].first) + "\r");
    answerAfter(door, kPlainLetterPrompt, std::string(1, moves[move].second) + "\r");
  }
  answerAfter(door, kListOffer, "Y\r");
  answerAfter(door, kPause, " ");
  if (!door.waitForShown(kPlayAgain)) fail("never asked to play again", door.pid());
  const std::optional<std::int64_t> peakBeforeExit = peakResidentKib(door.pid());
  awaitQuiet(door);
  door.send("N\r");
  const std::optional<Exited> exited = awaitExit(door.pid(), 15'000);
  if (!exited) fail("the door did not leave after the game");
  say("game_moves", std::to_string(moves.size()));
  say("exit", exitCode(exited->status));
  if (peakBeforeExit) say("vmhwm_before_exit_kib", std::to_string(*peakBeforeExit));
  say("max_rss_kib", std::to_string(exited->maxRssKib));
  return 0;
}

// From the caller's "Y" to the instructions question until the pager's
// first page is complete, its status line included: the help file read,
// indexed and its first page drawn by the real door.
int runHelp(const Options& options) {
  std::vector<double> millis;
  std::vector<double> cpuMillis;
  int total = 0;
  for (int run = 0; run < options.runs; ++run) {
    DoorOnLine door(LineKind::kStdio, options.door);
    watchChild(door.pid());
    awaitFirstPrompt(door);
    awaitQuiet(door);
    door.setMark(door.bytes().size());
    const std::optional<ProcessSample> before = sampleProcess(door.pid());
    const std::int64_t sentAt = monotonicNanos();
    door.send("Y\r");
    int shown = 0;
    if (!awaitPagerStatus(door, shown, total)) {
      fail("the pager's status line never came", door.pid());
    }
    millis.push_back(nanosToMillis(door.lastReadAtNanos() - sentAt));
    const std::optional<ProcessSample> after = sampleProcess(door.pid());
    if (before && after) cpuMillis.push_back(nanosToMillis(after->cpuNanos - before->cpuNanos));
    hangUpAndReap(door);
  }
  say("help_lines", std::to_string(total));
  say("help_median_ms", fixed(percentile(millis, 0.5), 3));
  if (!cpuMillis.empty()) say("help_cpu_median_ms", fixed(percentile(cpuMillis, 0.5), 3));
  return 0;
}

// The door's error log, in the installation the probe runs in: what a door
// that ended while it was measured wrote there tells why.
constexpr char kErrorLog[] = "BRONDEX.ERR";

std::int64_t fileBytes(const char* path) {
  struct stat status {};
  return ::stat(path, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : 0;
}

// The last line written from byte `from` on, cut to a line of a report.
std::string lastLineFrom(const char* path, std::int64_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from);
  std::string last;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line.substr(0, 200);
  }
  return last;
}

// A caller who never pauses, as `yes | quirdel QUIRDEL.CFG STDIO` is: from
// the instructions question on, "y" LF written for --seconds as fast as the
// line takes it, everything the door sends read and thrown away. The figure
// is the door's peak resident set (VmHWM) at the end. A door that ended
// meanwhile (error 7, "out of memory", or killed) is reported as ended, with
// its peak from wait4; one past --ceiling-mib is stopped there, so that it
// does not take the machine's memory.
int runFlood(const Options& options) {
  constexpr std::string_view kYes = "y\n";
  const std::int64_t errorLogBefore = fileBytes(kErrorLog);
  DoorOnLine door(options.line, options.door);
  watchChild(door.pid());
  awaitFirstPrompt(door);
  const auto ceilingKib = static_cast<std::int64_t>(options.ceilingMib * 1024);
  bool overCeiling = false;
  const std::int64_t from = monotonicNanos();
  const DoorOnLine::Flooded flooded =
      door.flood(kYes, from + static_cast<std::int64_t>(options.seconds * 1e9), [&] {
        const std::optional<std::int64_t> peak = peakResidentKib(door.pid());
        overCeiling = peak && *peak > ceilingKib;
        return !overCeiling;
      });
  const std::string seconds = fixed(static_cast<double>(monotonicNanos() - from) / 1e9, 3);
  const std::string after = seconds + " s";
  const std::optional<std::int64_t> peak =
      flooded.closed ? std::nullopt : peakResidentKib(door.pid());
  say("flood_seconds", seconds);
  say("flood_sent_bytes", std::to_string(flooded.sentBytes));
  say("flood_received_bytes", std::to_string(flooded.receivedBytes));
  if (peak) {
    say("flood_peak_kib", std::to_string(*peak));
    if (overCeiling) {
      say("flood_alive", "stopped");
      say("miss", "past the ceiling of " + fixed(options.ceilingMib, 0) + " MiB after " + after +
                      ", stopped there");
      ::kill(door.pid(), SIGKILL);
      awaitExit(door.pid(), kExitLimitMillis);
      say("exit", "killed by the probe");
      return 0;
    }
    say("flood_alive", "yes");
    door.closeCallerSide();
    const std::optional<Exited> exited = awaitExit(door.pid(), kExitLimitMillis);
    say("exit", exited ? statusText(exited->status) : "killed: still there after the call ended");
    return 0;
  }
  // The door's side closed, or its memory is gone from /proc: it has ended.
  const std::optional<Exited> exited = awaitExit(door.pid(), kExitLimitMillis);
  say("flood_alive", "no");
  if (exited) say("flood_peak_kib", std::to_string(exited->maxRssKib));
  const std::string logged = lastLineFrom(kErrorLog, errorLogBefore);
  const std::string how =
      exited ? "exit " + statusText(exited->status) : "closed its line, killed later";
  say("miss", "the door ended after " + after + " (" + how +
                  (logged.empty() ? "" : ", " + std::string(kErrorLog) + ": " + logged) + ")");
  say("exit", exited ? statusText(exited->status) : "killed");
  return 0;
}

// Bytes that the door's key filter drops: NUL bytes alone, or NUL, TAB and
// the bytes 128 to 254 in turn (never 255, the IAC of telnet on a socket),
// ending with a NUL.
std::string droppedBytes(int count, const std::string& kind) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const int step = i % 129;
    if (kind == "nul" || step == 0 || i == count - 1) {
      bytes.push_back('\0');
    } else if (step == 1) {
      bytes.push_back('\t');
    } else {
      bytes.push_back(static_cast<char>(0x80 + step - 2));
    }
  }
  return bytes;
}

// At the instructions question, once the door waits for a key: --dropped
// bytes that the key filter drops and the answer "n" CR in one write, timed
// until the read that brings the first byte of the turn screen (its clear
// screen). A run that takes longer than --limit-ms is a miss, and counts in
// the median as longer than any; the runs stop once misses decide it.
int runDropped(const Options& options) {
  if (options.drop != "nul" && options.drop != "mix") fail("no drop " + options.drop);
  if (options.runs < 1) fail("no runs");
  const std::string sent = droppedBytes(options.dropped, options.drop) + "n\r";
  const int limitMillis = static_cast<int>(options.limitMillis);
  // Misses that make the median one, whatever the other runs show.
  const int decidingMisses = options.runs - static_cast<int>(std::ceil(0.5 * options.runs)) + 1;
  std::vector<double> millis;
  std::vector<double> promptMillis;
  int missed = 0;
  int run = 0;
  while (run < options.runs && missed < decidingMisses) {
    ++run;
    DoorOnLine door(options.line, options.door);
    watchChild(door.pid());
    awaitFirstPrompt(door);
    awaitQuiet(door);
    const std::size_t sentFrom = door.bytes().size();
    door.setMark(sentFrom);
    const std::int64_t sentAt = monotonicNanos();
    if (!door.send(sent)) fail("the line took not all the bytes", door.pid());
    const std::optional<std::int64_t> screenAt = door.awaitArrival(kClearScreen, limitMillis);
    if (!screenAt) {
      ++missed;
      millis.push_back(std::numeric_limits<double>::infinity());
      ::kill(door.pid(), SIGKILL);
      awaitExit(door.pid(), kExitLimitMillis);
      continue;
    }
    // The screen must come of the answer: the door echoed it before.
    const std::size_t clearAt = door.mark() - kClearScreen.size();
    bool echoed = false;
    for (const std::string& shown :
         shownLines(std::string_view(door.bytes()).substr(sentFrom, clearAt - sentFrom))) {
      echoed = echoed || shown.find('N') != std::string::npos;
    }
    if (!echoed) fail("the next screen came without the echo of the answer", door.pid());
    if (!door.waitForShown(kMovePrompt)) fail("no move prompt on the next screen", door.pid());
    millis.push_back(nanosToMillis(*screenAt - sentAt));
    promptMillis.push_back(nanosToMillis(door.lastReadAtNanos() - sentAt));
    hangUpAndReap(door);
  }
  say("dropped_bytes", std::to_string(options.dropped));
  say("dropped_runs", std::to_string(run));
  say("dropped_missed", std::to_string(missed));
  if (missed > 0) {
    say("miss", std::to_string(missed) + " of " + std::to_string(run) +
                    " runs brought no next screen within " + std::to_string(limitMillis) + " ms");
  }
  const double median = percentile(millis, 0.5);
  say("dropped_median_ms",
      std::isinf(median) ? ">" + std::to_string(limitMillis) : fixed(median, 3));
  if (!promptMillis.empty()) {
    say("dropped_prompt_median_ms", fixed(percentile(promptMillis, 0.5), 3));
  }
  return 0;
}


// Many doors at once, as on a board whose nodes all take a call: every door
// and its line made as fast as the probe can fork them, then every door's
// bytes read side by side until each has asked its first question.
class ManyDoors {
 public:
  // Stands for the door's number, 1 to N, in the door's arguments: each
  // door's own configuration file names the drop file of its node.
  static constexpr std::string_view kNodeMark = "{node}";

  ManyDoors(const Options& options) : options_(options) {}
  ManyDoors(const ManyDoors&) = delete;
  ManyDoors& operator=(const ManyDoors&) = delete;
  // Whatever happened, no door outlives the probe's run: a door whose
  // caller has gone ends by itself, one that does not is killed.
  ~ManyDoors() { endAll(); }

  // A failure ends every door, not only the last one started.
  [[noreturn]] void fail(const std::string& why) {
    say("error", why);
    for (const auto& door : doors_) ::kill(door->pid(), SIGKILL);
    endAll();
    std::exit(2);
  }

  void start() {
    startedAt_ = monotonicNanos();
    for (int i = 0; i < options_.doors; ++i) {
      std::vector<std::string> door = options_.door;
      for (std::string& arg : door) {
        const std::size_t at = arg.find(kNodeMark);
        if (at != std::string::npos) arg.replace(at, kNodeMark.size(), std::to_string(i + 1));
      }
      doors_.push_back(std::make_unique<DoorOnLine>(options_.line, std::move(door)));
      i == 0 ? watchChild(doors_.back()->pid()) : watchAnotherChild(doors_.back()->pid());
      say("door_pid", std::to_string(doors_.back()->pid()));
    }
    firstByteAt_.assign(doors_.size(), 0);
    promptAt_.assign(doors_.size(), 0);
  }

  // Reads every door's bytes until each has asked its first question;
  // false when that took longer than `millis`.
  bool awaitFirstPrompts(int millis) {
    const std::int64_t deadline = monotonicNanos() + std::int64_t{millis} * 1'000'000;
    std::size_t asked = 0;
    while (asked < doors_.size()) {
      const std::int64_t left = (deadline - monotonicNanos()) / 1'000'000;
      if (left <= 0) return false;
      if (!readArrived(static_cast<int>(left))) fail(closedLine("before its question"));
      asked = 0;
      for (std::size_t i = 0; i < doors_.size(); ++i) {
        if (promptAt_[i] == 0 && doors_[i]->bytes().find(kFirstPrompt) != std::string::npos) {
          promptAt_[i] = doors_[i]->lastReadAtNanos();
        }
        asked += promptAt_[i] != 0 ? 1 : 0;
      }
    }
    return true;
  }

  // Goes on reading (and throwing away) what the doors send for `millis`.
  void drain(int millis) {
    const std::int64_t until = monotonicNanos() + std::int64_t{millis} * 1'000'000;
    for (std::int64_t left = millis; left > 0;
         left = (until - monotonicNanos()) / 1'000'000) {
      if (!readArrived(static_cast<int>(left))) fail(closedLine("while it waited"));
    }
  }

  // From the first fork until the last door's first byte, and its question.
  double allStartedMillis() const { return latestFrom(firstByteAt_); }
  double allAskedMillis() const { return latestFrom(promptAt_); }

  std::vector<pid_t> pids() const {
    std::vector<pid_t> pids;
    for (const auto& door : doors_) pids.push_back(door->pid());
    return pids;
  }

  // Closes every caller's side and waits for the doors to leave; how many
  // left by themselves.
  int endAll() {
    for (const auto& door : doors_) door->closeCallerSide();
    int left = 0;
    for (const auto& door : doors_) {
      left += awaitExit(door->pid(), kExitLimitMillis) ? 1 : 0;
    }
    doors_.clear();
    return left;
  }

 private:
  // Which door closed its line, and what it last sent.
  std::string closedLine(const std::string& when) const {
    const DoorOnLine& door = *doors_[closed_];
    std::string last;
    for (const std::string& line : shownLines(door.bytes())) {
      if (!line.empty()) last = line.substr(0, 120);
    }
    return "door " + std::to_string(closed_ + 1) + " (pid " + std::to_string(door.pid()) +
           ") closed its line " + when + "; its last line: \"" + last + "\"";
  }

  // One poll over every door's line, then a read of each that has bytes;
  // false when a door's side has closed.
  bool readArrived(int millis) {
    std::vector<pollfd> waits;
    for (const auto& door : doors_) waits.push_back({door->receivingEnd(), POLLIN, 0});
    const int ready = ::poll(waits.data(), waits.size(), millis);
    if (ready <= 0) return true;
    for (std::size_t i = 0; i < waits.size(); ++i) {
      if (waits[i].revents == 0) continue;
      const std::size_t before = doors_[i]->bytes().size();
      if (!doors_[i]->receive(0)) {
        closed_ = i;
        return false;
      }
      if (firstByteAt_[i] == 0 && doors_[i]->bytes().size() != before) {
        firstByteAt_[i] = doors_[i]->lastReadAtNanos();
      }
    }
    return true;
  }

  double latestFrom(const std::vector<std::int64_t>& times) const {
    return nanosToMillis(*std::max_element(times.begin(), times.end()) - startedAt_);
  }

  const Options& options_;
  std::vector<std::unique_ptr<DoorOnLine>> doors_;
  std::int64_t startedAt_ = 0;
  std::vector<std::int64_t> firstByteAt_;
  std::vector<std::int64_t> promptAt_;
  std::size_t closed_ = 0;
};

// Each door holds its caller's end here, and the probe makes a listener and
// an accepted end per door on the way: room for all of them and to spare.
void raiseDescriptorLimit(int doors) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(doors) * 2 + 64;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted) {
    fail("descriptors: " + std::to_string(doors) + " doors need " + std::to_string(wanted) +
         ", the hard limit is " + std::to_string(limit.rlim_max));
  }
}

// --doors doors started at once, each on its own line of the --line kind:
// the time until every one had sent its first byte and until every one had
// asked its first question, then (a second later) their summed PSS, then
// their summed CPU and wake-ups over --seconds while all wait (none when 0).
int runMany(const Options& options) {
  if (options.doors < 1) fail("no doors");
  raiseDescriptorLimit(options.doors);
  ManyDoors doors(options);
  doors.start();
  if (!doors.awaitFirstPrompts(60'000)) doors.fail("not every door asked its question within 60 s");
  say("many_doors", std::to_string(options.doors));
  say("many_started_ms", fixed(doors.allStartedMillis(), 3));
  say("many_asked_ms", fixed(doors.allAskedMillis(), 3));
  doors.drain(1000);
  SharedMemory total;
  for (const pid_t pid : doors.pids()) {
    const std::optional<SharedMemory> memory = sharedMemory(pid);
    if (!memory) doors.fail("a door's smaps_rollup could not be read");
    total.pssKib += memory->pssKib;
    total.privateKib += memory->privateKib;
    total.anonymousKib += memory->anonymousKib;
  }
  say("many_pss_kib", std::to_string(total.pssKib));
  say("many_private_kib", std::to_string(total.privateKib));
  say("many_anonymous_kib", std::to_string(total.anonymousKib));
  if (options.seconds > 0) {
    std::vector<ProcessSample> before;
    for (const pid_t pid : doors.pids()) {
      const std::optional<ProcessSample> sample = sampleProcess(pid);
      if (!sample) doors.fail("a door's /proc entries could not be read");
      before.push_back(*sample);
    }
    const std::int64_t from = monotonicNanos();
    doors.drain(static_cast<int>(options.seconds * 1000));
    const double elapsed = static_cast<double>(monotonicNanos() - from) / 1e9;
    std::int64_t cpuNanos = 0;
    std::int64_t wakeups = 0;
    const std::vector<pid_t> pids = doors.pids();
    for (std::size_t i = 0; i < pids.size(); ++i) {
      const std::optional<ProcessSample> after = sampleProcess(pids[i]);
      if (!after) doors.fail("a door's /proc entries could not be read");
      cpuNanos += after->cpuNanos - before[i].cpuNanos;
      wakeups += after->contextSwitches - before[i].contextSwitches;
    }
    say("many_idle_seconds", fixed(elapsed, 3));
    say("many_idle_cpu_percent", fixed(100.0 * static_cast<double>(cpuNanos) / (elapsed * 1e9), 5));
    say("many_idle_wakeups_per_second", fixed(static_cast<double>(wakeups) / elapsed, 3));
  }
  const int left = doors.endAll();
  say("many_left", std::to_string(left));
  say("exit", left == options.doors ? "0" : "killed: " + std::to_string(options.doors - left));
  return 0;
}

}  // namespace
}  // namespace probe

int main(int argc, char** argv) {
  using namespace probe;
  ::signal(SIGPIPE, SIG_IGN);
  if (argc >= 2 && std::string(argv[1]) == "mirror") {
    return runMirror(std::vector<std::string>(argv + 2, argv + argc));
  }
  const Options options = parse(argc, argv);
  if (!options.log.empty()) {
    report = std::fopen(options.log.c_str(), "we");  // no door inherits it
    if (report == nullptr) report = stderr;
  }
  armProbeDeadline(kProbeDeadlineSeconds);
  if (options.mode == "idle") return runIdle(options);
  if (options.mode == "watch") return runWatch(options);
  if (options.mode == "echo") return runEcho(options);
  if (options.mode == "startup") return runStartup(options);
  if (options.mode == "launch") return runLaunch(options);
  if (options.mode == "game") return runGame(options);
  if (options.mode == "help") return runHelp(options);
  if (options.mode == "exit") return runExit(options);
  if (options.mode == "flood") return runFlood(options);
  if (options.mode == "dropped") return runDropped(options);
  if (options.mode == "listen") return runListen(options);
  if (options.mode == "many") return runMany(options);
  fail("unknown mode " + options.mode);
}
