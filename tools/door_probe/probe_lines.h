// The caller's side of the door's real lines, for the door probe: the door
// started on a line of each kind with the probe at the other end, and the
// bytes it sends read as a caller's terminal receives them. bench/run and the
// end-to-end tests both play their callers through it.
//
//   stdio         the door's standard input and output are pipes (STDIO)
//   stdio-tcp     both are one loopback TCP connection, as inetd hands it
//   socket        a loopback TCP connection handed down by handle (SOCKET:n)
//   pty           a serial port that is the slave of a pty (PORTDEVICE, COM1)
//
// With a socket or a pty the door keeps the probe's own standard input and
// output, so that run in a terminal the door shows its screen there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace probe {

enum class LineKind { kStdio, kStdioTcp, kSocket, kPty };

// False when the name is not one of the kinds above.
bool lineKindNamed(std::string_view name, LineKind& kind);

// How a stdio line is laid out beyond the pipes themselves.
struct LineSetup {
  // The pipe from the door is one page, full of what the caller never reads,
  // before the door starts: the door's first byte finds no room.
  bool stuck = false;
  // The door's ends of the pipes stay open here too, so that the flags of
  // the open file descriptions it shares with the BBS can be read after the
  // door has ended.
  bool holdDoorEnds = false;
};

class DoorOnLine {
 public:
  // Starts `door` (program and arguments) with the line's word added.
  DoorOnLine(LineKind kind, std::vector<std::string> door, LineSetup setup = {});
  ~DoorOnLine();
  DoorOnLine(const DoorOnLine&) = delete;
  DoorOnLine& operator=(const DoorOnLine&) = delete;

  pid_t pid() const { return pid_; }
  LineKind kind() const { return kind_; }
  // The monotonic time just before the fork that started the door.
  std::int64_t startedAtNanos() const { return startedAt_; }

  // Writes the caller's bytes; false when the line took them not all.
  bool send(std::string_view bytes);
  // Reads what has arrived, waiting at most `millis` for a first byte;
  // false once the door's side has closed.
  bool receive(int millis);
  // Waits until `text` has arrived after the mark; moves the mark past it.
  bool waitFor(std::string_view text, int millis = 10'000);
  // The same for a text as the caller's screen shows it, where colour
  // sequences may stand between its letters (an auto-coloured prompt).
  bool waitForShown(std::string_view text, int millis = 10'000);
  // The same, giving the monotonic time of the read that brought the text's
  // first byte; nullopt when it did not come within `millis`.
  std::optional<std::int64_t> awaitArrival(std::string_view text, int millis);
  // Everything received, and where the next waitFor starts looking.
  const std::string& bytes() const { return bytes_; }
  std::size_t mark() const { return mark_; }
  void setMark(std::size_t mark) { mark_ = mark; }
  // The probe's end that the door's bytes arrive on, for a poll over many
  // doors; -1 once the caller's side is closed.
  int receivingEnd() const { return fromDoor_; }
  // The monotonic time at which the latest bytes were read.
  std::int64_t lastReadAtNanos() const { return lastReadAt_; }

  // A caller who never pauses: writes `pattern` again and again, as fast as
  // the line takes it, and reads and throws away whatever the door sends, so
  // that the door never waits to write. Stops at `untilNanos`, once the
  // door's side has closed, or when `goOn` (asked every 100 ms) says so.
  struct Flooded {
    std::int64_t sentBytes = 0;
    std::int64_t receivedBytes = 0;
    bool closed = false;
  };
  Flooded flood(std::string_view pattern, std::int64_t untilNanos,
                const std::function<bool()>& goOn);

  // The ways a call ends: the caller's side closed (end of file on a pipe,
  // a closed socket, a pty whose master is gone), only its sending half shut
  // (a socket's end of file), or SIGHUP from the BBS.
  void closeCallerSide();
  void shutDownSending();
  void hangUp();
  void sendSignal(int number);

  // "blocking" when neither of the door's held ends has O_NONBLOCK set,
  // "nonblocking" when one has; "" when they were not held.
  std::string doorEndsBlocking() const;

 private:
  LineKind kind_;
  pid_t pid_ = -1;
  int toDoor_ = -1;
  int fromDoor_ = -1;  // the same descriptor as toDoor_ on sockets and the pty
  int ptySlave_ = -1;  // held open until the door has its own
  int doorInput_ = -1;   // the door's ends, when held
  int doorOutput_ = -1;
  std::int64_t startedAt_ = 0;
  std::int64_t lastReadAt_ = 0;
  std::string bytes_;
  std::size_t mark_ = 0;
};

// Forks and runs `door`: `in` and `out` (unless -1) as its standard input
// and output, and `inherited` (unless -1) left open across exec.
pid_t forkDoor(const std::vector<std::string>& door, int in, int out, int inherited);
// Every program started from now on runs on that one CPU only.
void startDoorsOnCpu(int cpu);

// A socket listening on a free loopback port, which it gives in `port`.
int loopbackListener(std::uint16_t& port);

// Puts a terminal into raw mode, as a caller's modem line is: no echo, no
// line editing, no translation of CR or LF. False when fd is no terminal.
bool makeRaw(int fd);

// The text a caller's terminal shows of the bytes: escape sequences and
// telnet commands removed, lines split at CR LF.
std::vector<std::string> shownLines(std::string_view bytes);

}  // namespace probe
