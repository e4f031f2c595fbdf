/*
 * Shows a running door's screen on another terminal and sends the keys typed there back to it,
 * over the door's Unix socket. One node can be watched directly, or chosen from a list that is
 * refreshed while it is shown; both ways end in the same watch loop. That loop alternates between
 * drawing the console's model, waiting in poll, taking in screens and passing on keys. Bytes that
 * do not yet make a whole message stay in a `received` string, which must stay with its connection
 * from the first screen on.
 */
#include "system/watch_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "system/descriptor.h"
#include "system/signals.h"
#include "system/terminal_console.h"
#include "system/watch_protocol.h"
#include "system/watch_server.h"

namespace sys {
namespace {

constexpr int kFirstScreenMillis = 2000;
// Spent on each door in turn, so ten doors that accept but stay silent hold the list up for about
// three seconds.
constexpr int kListLookMillis = 300;
constexpr int kListRefreshMillis = 1000;
constexpr std::string_view kEnterKey = "\r";
// The length is given because the first byte is NUL: measured as a C string, the key would be
// empty.
constexpr std::string_view kUpKey{"\0H", 2};
constexpr std::string_view kDownKey{"\0P", 2};
constexpr std::uint8_t kTitleAttr = 0x1F;
constexpr std::uint8_t kHeadingAttr = 0x0E;
constexpr std::uint8_t kChosenAttr = 0x70;

void say(const std::string& line) {
  const std::string text = "quirdel: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// A connected socket to a door's watch, or none with errno set. A door of
// another user is not taken for one (EACCES), unless root asks: only the
// door's own user can have made its run directory, and a socket that answers
// under someone else's name is not the door's.
Descriptor connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte must remain for the closing NUL, which the zeroed address supplies; hence a path as
  // long as the array is refused too.
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.isOpen()) return {};
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int reason = errno;  // the message names it; closing must not change it
    socket.close();
    errno = reason;
    return {};
  }
  // The kernel supplies these credentials, so the check does not rest on anything the other side
  // sends.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return {};
  if (::geteuid() != 0 && peer.uid != ::geteuid()) {
    socket.close();
    errno = EACCES;
    return {};
  }
  ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK);
  return socket;
}

// kNothing means the connection stands but no whole screen has come. kEnded also covers a failed
// read and a message that cannot be understood.
enum class Read { kScreen, kNothing, kEnded };

// Takes what the door has sent; the newest whole screen ends up in `screen`.
Read receiveScreens(int fd, std::string& received, TextScreen& screen, DoorNote& note) {
  Read result = Read::kNothing;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // The end is reported even if this same call has just taken a screen. That screen is already
    // in `screen`, which is why watchDoor presents once more before it returns.
    if (got == 0) return Read::kEnded;
    if (got < 0) {
      if (errno == EINTR) continue;
      // The normal way out: connectTo made the socket non-blocking, so an emptied socket ends the
      // loop instead of holding up the keyboard.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return Read::kEnded;
    }
    received.append(buffer, static_cast<std::size_t>(got));
    // One read may bring several messages or part of one. With two whole screens and a half, the
    // second is left in `screen` and the half waits in `received` for the next read.
    for (;;) {
      const watch::Taken taken = watch::takeScreen(received, screen, note);
      if (taken == watch::Taken::kBad) return Read::kEnded;
      if (taken == watch::Taken::kNeedMore) break;
      result = Read::kScreen;
    }
  }
  return result;
}

// Waits up to `millis` for the door's first screen.
Read firstScreen(int fd, std::string& received, TextScreen& screen, DoorNote& note, int millis) {
  // The deadline is fixed once, so a door that sends its screen in small pieces does not extend
  // the wait.
  const std::int64_t until = monotonicMicros() + static_cast<std::int64_t>(millis) * 1000;
  for (;;) {
    const std::int64_t left = (until - monotonicMicros()) / 1000;
    if (left <= 0) return Read::kNothing;
    pollfd ready{fd, POLLIN, 0};
    // A timeout or an interrupted poll needs no case of its own: the read then finds nothing and
    // the loop looks at the clock again.
    if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) return Read::kEnded;
    const Read read = receiveScreens(fd, received, screen, note);
    if (read != Read::kNothing) return read;
  }
}

std::string_view activityText(CallerActivity activity) {
  switch (activity) {
    case CallerActivity::kPager: return "in the pager";
    case CallerActivity::kScoreList: return "looking at the score list";
    case CallerActivity::kPrompt: break;
  }
  // Reached for kPrompt and for a value outside the enumeration.
  return "at a prompt";
}

// One look at each door of the run directory: its first screen says who it is.
std::vector<DoorNote> runningDoors(const std::string& runDirectory) {
  std::vector<DoorNote> doors;
  DIR* directory = ::opendir(runDirectory.c_str());
  // A directory that cannot be opened gives the same empty list as one without doors.
  if (directory == nullptr) return doors;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (!name.starts_with("node")) continue;
    const Descriptor door = connectTo(runDirectory + "/" + name);
    if (!door.isOpen()) continue;
    std::string received;
    TextScreen screen;
    DoorNote note;
    if (firstScreen(door.get(), received, screen, note, kListLookMillis) == Read::kScreen) {
      doors.push_back(note);
    }
  }
  ::closedir(directory);
  // readdir promises no order; sorting keeps the rows steady from one look to the next.
  std::sort(doors.begin(), doors.end(),
            [](const DoorNote& a, const DoorNote& b) { return a.nodeNumber < b.nodeNumber; });
  return doors;
}

std::string padded(std::string text, std::size_t width) {
  // resize cuts as well as fills: "12" at width 5 gains three blanks, and a name of 30 bytes loses
  // its last four at width 26.
  text.resize(width, ' ');
  return text;
}

void drawList(TextScreen& screen, const std::string& runDirectory, const std::vector<DoorNote>& doors,
              std::size_t chosen) {
  // setWidth blanks the screen and homes the cursor even when the width stays the same, so it is
  // called only for a real change.
  if (screen.width() != TextScreen::kMaxColumns) screen.setWidth(TextScreen::kMaxColumns);
  const int width = TextScreen::kMaxColumns;
  // Blanks first, so that rows of doors no longer in the list do not stay behind.
  for (int row = 1; row <= TextScreen::kRows; ++row) screen.writeCells(row, 1, padded("", width), 0x07);
  screen.writeCells(1, 1, padded(" Quirdel: the running doors", width), kTitleAttr);
  screen.writeCells(2, 1, padded(" in " + runDirectory, width), 0x07);
  screen.writeCells(4, 1, padded(" Node  Caller                     Minutes left  Doing", width), kHeadingAttr);
  if (doors.empty()) screen.writeCells(6, 1, " No door is running.", 0x07);
  // The first door is on row 5 and the nineteenth on row 23, clear of the key help on row 25.
  for (std::size_t i = 0; i < doors.size() && i < 19; ++i) {
    const DoorNote& door = doors[i];
    // The widths put the caller at column 8, the minutes at 35 and the activity at 49; the
    // heading's text must be changed along with them.
    std::string line = " " + padded(std::to_string(door.nodeNumber), 5) + " " +
                       padded(door.callerName, 26) + " " + padded(std::to_string(door.minutesLeft), 13) +
                       " " + std::string(activityText(door.activity));
    screen.writeCells(5 + static_cast<int>(i), 1, padded(line, width), i == chosen ? kChosenAttr : 0x07);
  }
  screen.writeCells(TextScreen::kRows, 1,
                    padded(" Up and Down choose, Enter watches the door, Ctrl-] or Q leaves", width),
                    kChosenAttr);
  screen.setCursor(TextScreen::kRows, width);
  screen.setCursorVisible(false);
}

// Waits for a key, the door, a signal or `millis` (-1: no limit).
void waitForSomething(const TerminalConsole& console, int doorFd, int millis) {
  pollfd waits[3]{};
  nfds_t count = 0;
  // Only descriptors that exist get an entry, and `count` tells poll how many were filled.
  if (doorFd >= 0) waits[count++] = {doorFd, POLLIN, 0};
  if (console.keyboardDescriptor() >= 0) waits[count++] = {console.keyboardDescriptor(), POLLIN, 0};
  if (signals::wakeDescriptor() >= 0) waits[count++] = {signals::wakeDescriptor(), POLLIN, 0};
  if (const auto deadline = console.keyDeadlineMicros()) {
    // Rounded up: 1500 microseconds left become 2 ms. Rounded down, poll would return before the
    // deadline and the caller would go round again for nothing. A deadline already past gives 0.
    const int untilKey = static_cast<int>(std::max<std::int64_t>(0, (*deadline - monotonicMicros() + 999) / 1000));
    if (millis < 0 || untilKey < millis) millis = untilKey;
  }
  ::poll(waits, count, millis);
  signals::drain();
}

// The watcher's own terminal has gone or it was asked to end: the door is
// left alone whatever the console makes of it.
bool watcherEnding(const TerminalConsole& console) {
  return signals::terminateReceived() || signals::hangUpReceived() ||
         (console.drawing() && console.keyboardDescriptor() < 0);
}

// The list carries on after the first two and stops after kWatcherEnding.
enum class Left { kByKey, kDoorEnded, kWatcherEnding };

// `received` holds what came after the first screen. Dropping a half message there would put all
// later reads out of step. The caller keeps `fd` open throughout.
Left watchDoor(TerminalConsole& console, int fd, std::int16_t node, std::string received) {
  const std::string help = "Watching node " + std::to_string(node) +
                           ": your keys are the door's local keys; Ctrl-] leaves the watch";
  DoorNote note;
  // The help line goes below the door's 25 rows, where a taller terminal
  // has room; the door's own screen is never drawn over.
  console.setLineBelow(help);
  for (;;) {
    // Presenting comes before waiting, so a first screen already in the model shows at once. From
    // the list, the list stays up until the door's screen arrives.
    console.present();
    waitForSomething(console, fd, -1);
    if (watcherEnding(console)) return Left::kWatcherEnding;
    if (receiveScreens(fd, received, console.screen(), note) == Read::kEnded) {
      console.present();
      return Left::kDoorEnded;
    }
    for (std::string key = console.readKey(); !key.empty(); key = console.readKey()) {
      // Asked again for each key, so that a key read while the watcher's terminal is going does
      // not reach the door.
      if (watcherEnding(console)) return Left::kWatcherEnding;
      // The leave key is kept here and not sent on. The size test lets two-byte keys through
      // whatever their first byte is.
      if (key.size() == 1 && key[0] == kLeaveWatchKey) return Left::kByKey;
      const std::string message = watch::encodeKey(key);
      // A full socket loses the key rather than stopping the watch, and a closed one raises no
      // SIGPIPE: the next receive finds the end.
      if (!message.empty()) ::send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
}

int watchOneNode(TerminalConsole& console, const std::string& runDirectory, std::int16_t node) {
  const std::string path = watchSocketPath(runDirectory, node);
  const Descriptor door = connectTo(path);
  const int fd = door.get();
  if (!door.isOpen()) {
    say("no door to watch on node " + std::to_string(node) + ": " + path + ": " + std::strerror(errno));
    return 1;
  }
  std::string received;
  DoorNote note;
  // Silence for two seconds and a connection closed early are answered with the same message.
  if (firstScreen(fd, received, console.screen(), note, kFirstScreenMillis) != Read::kScreen) {
    say("the door on node " + std::to_string(node) + " does not let this user watch");
    return 1;
  }
  const Left left = watchDoor(console, fd, node, std::move(received));
  // Blanked before restore, as textLeftAtExit gives no text for a blank model; the message follows
  // once the console is restored.
  console.screen().clearAll();
  console.restore();
  say(left == Left::kDoorEnded ? "the door on node " + std::to_string(node) + " has ended"
                               : "left the watch of node " + std::to_string(node));
  return 0;
}

int listAndWatch(TerminalConsole& console, const std::string& runDirectory) {
  std::size_t chosen = 0;
  std::vector<DoorNote> doors;
  std::int64_t nextLook = 0;
  for (;;) {
    if (monotonicMicros() >= nextLook) {
      doors = runningDoors(runDirectory);
      // Counted from the end of the look, so that a slow one is not followed at once by another.
      nextLook = monotonicMicros() + kListRefreshMillis * 1000;
    }
    // With the fifth door chosen and three left, the choice moves to the third. An empty list is
    // passed over because size() - 1 would wrap round.
    if (!doors.empty()) chosen = std::min(chosen, doors.size() - 1);
    drawList(console.screen(), runDirectory, doors, chosen);
    console.setLineBelow("");
    console.present();
    // The max matters: a negative timeout would mean no limit, and the list would stop refreshing.
    waitForSomething(console, -1, static_cast<int>(std::max<std::int64_t>(0, (nextLook - monotonicMicros()) / 1000)));
    if (watcherEnding(console)) break;
    bool leave = false;
    for (std::string key = console.readKey(); !key.empty() && !leave; key = console.readKey()) {
      if (watcherEnding(console)) return 0;
      if (key == kUpKey && chosen > 0) --chosen;
      // Written as chosen + 1 so that an empty list needs no subtraction from an unsigned 0.
      if (key == kDownKey && chosen + 1 < doors.size()) ++chosen;
      leave = key == std::string(1, kLeaveWatchKey) || key == "q" || key == "Q" || key == "\x1b";
      if (key != kEnterKey || doors.empty()) continue;
      const Descriptor door = connectTo(watchSocketPath(runDirectory, doors[chosen].nodeNumber));
      // The door may have ended since the last look; the key then does nothing and the list stays.
      if (!door.isOpen()) continue;
      if (watchDoor(console, door.get(), doors[chosen].nodeNumber, "") == Left::kWatcherEnding) {
        leave = true;
      }
      // Makes the next pass look at the doors at once, since the list is as old as the watch was
      // long.
      nextLook = 0;
    }
    if (leave) break;
  }
  console.screen().clearAll();
  console.restore();
  return 0;
}

}  // namespace

int runWatch(std::optional<std::int16_t> node) {
  const std::string runDirectory = watchRunDirectory();
  if (runDirectory.empty()) {
    say("--watch finds the doors through LIB (or QUIRDEL_RUN), and neither is set");
    return 1;
  }
  // Checked before the console is made, so the message goes to a terminal that is still as the
  // user had it.
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    say("--watch needs a terminal");
    return 1;
  }
  signals::install();
  TerminalConsole console(true);
  console.lineChosen(false);
  // The test is whether a node was given, not its value, so node 0 is watched like any other.
  return node ? watchOneNode(console, runDirectory, *node) : listAndWatch(console, runDirectory);
}

}  // namespace sys
