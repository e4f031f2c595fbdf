// The signals a door receives from the BBS and the system. The BBS sends
// SIGHUP when the caller hangs up and SIGTERM a few seconds later; SIGINT and
// SIGQUIT are the Linux form of the break keys. Handlers only set flags and
// write to a pipe that wakes a waiting door; the door acts on them when it
// next polls. SIGHUP and SIGTERM do not restart an interrupted call, so that
// nothing that blocks can keep the door from seeing them.
//
// A signal that ends the program (a crash, SIGABRT, a break key that is not
// hooked) first gives back the terminals the door changed: each one is kept
// here as its descriptor, the settings it had and the bytes that undo what
// was drawn on it, so that the handler needs nothing but tcsetattr(2) and
// write(2), both async-signal-safe.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace sys::signals {

// Installs the handlers; later calls do nothing. Terminals are kept and
// given back whether or not the handlers are installed yet.
void install();

// Keeps a terminal to give back if a signal ends the program: `settings` go
// back on `fd`, then `resetBytes` (at most kMaxResetBytes) are written to
// `resetFd` (-1 for none). Returns the slot to forget, or -1 when every slot
// is taken.
inline constexpr int kTerminalSlots = 4;
inline constexpr std::size_t kMaxResetBytes = 32;
int keepTerminal(int fd, const termios& settings, int resetFd = -1,
                 std::string_view resetBytes = {});
// The terminal was given back in the usual way (or never changed).
void forgetTerminal(int slot);

// A terminal the door takes over: its settings are read when it is kept and
// put back when it is given back (or the door ends), and kept above for a
// fatal signal meanwhile. The serial port, a tty on standard input and the
// sysop's screen are each taken this way.
class KeptTerminal {
 public:
  KeptTerminal() = default;
  KeptTerminal(const KeptTerminal&) = delete;
  KeptTerminal& operator=(const KeptTerminal&) = delete;
  ~KeptTerminal() { giveBack(); }

  // Reads the settings of the terminal on `fd`; false when it is none. A
  // fatal signal writes `resetBytes` to `resetFd` after putting them back.
  bool keep(int fd, int resetFd = -1, std::string_view resetBytes = {});
  const termios& saved() const { return saved_; }
  // Sets the door's settings; giveBack puts the saved ones back.
  void change(const termios& settings);
  // The saved settings set again if change() set others, and the copy kept
  // for a fatal signal forgotten.
  void giveBack();

 private:
  int fd_ = -1;
  int slot_ = -1;
  bool changed_ = false;
  termios saved_{};
};

bool hangUpReceived();
bool terminateReceived();

// While the break keys are hooked, SIGINT and SIGQUIT do nothing.
void setBreakKeysHooked(bool hooked);
bool breakKeysHooked();

// A descriptor that becomes readable when a signal arrives; drain() empties it.
int wakeDescriptor();
void drain();

// SIGWINCH: the sysop's terminal changed size since the last call.
bool takeResize();

}  // namespace sys::signals
