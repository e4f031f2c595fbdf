#include "system/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace sys::signals {
namespace {

volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t terminate = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t breakHooked = 0;
int wakePipe[2] = {-1, -1};
bool installed = false;

// Signals whose default action ends the program. They come from a crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS), from abort(3), from
// the kernel's limits (SIGXCPU, SIGXFSZ) or from someone who sends one.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP, SIGSYS,
                                 SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

// A stack of its own for the handlers, so that a stack overflow's SIGSEGV
// still gives the terminals back.
constexpr std::size_t kHandlerStackBytes = 64 * 1024;
alignas(16) char handlerStack[kHandlerStackBytes];

struct TerminalSlot {
  bool claimed = false;           // touched outside the handler only
  std::atomic<bool> kept{false};  // what the handler reads, set last
  int fd = -1;
  termios settings{};
  int resetFd = -1;
  char resetBytes[kMaxResetBytes]{};
  std::size_t resetSize = 0;
};

TerminalSlot terminals[kTerminalSlots];

// Newest first: a terminal kept twice gets its oldest settings last.
void giveBackTerminals() {
  const int saved = errno;
  for (int slot = kTerminalSlots - 1; slot >= 0; --slot) {
    const TerminalSlot& terminal = terminals[slot];
    if (!terminal.kept.load(std::memory_order_acquire)) continue;
    ::tcsetattr(terminal.fd, TCSANOW, &terminal.settings);
    if (terminal.resetFd >= 0 && terminal.resetSize > 0) {
      [[maybe_unused]] const ssize_t ignored =
          ::write(terminal.resetFd, terminal.resetBytes, terminal.resetSize);
    }
  }
  errno = saved;
}

void wake() {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
  errno = saved;
}

void onLineSignal(int number) {
  if (number == SIGHUP) hangUp = 1;
  if (number == SIGTERM) terminate = 1;
  if (number == SIGWINCH) resized = 1;
  wake();
}

// The terminals go back to how the sysop and the BBS had them, then the
// signal takes its usual course: the program dies of it, as it would have.
void onFatalSignal(int number) {
  giveBackTerminals();
  ::signal(number, SIG_DFL);
  ::raise(number);  // blocked until the handler returns, then the default action
}

void onBreakSignal(int number) {
  if (breakHooked) return;
  onFatalSignal(number);
}

void handle(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // tcsetattr(2) from a background process group would stop the program
  // with SIGTTOU instead of giving its terminal back.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = flags;
  ::sigaction(number, &action, nullptr);
}

}  // namespace

void install() {
  if (installed) return;
  installed = true;
  if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
  stack_t stack{};
  stack.ss_sp = handlerStack;
  stack.ss_size = sizeof handlerStack;
  const int onStack = ::sigaltstack(&stack, nullptr) == 0 ? SA_ONSTACK : 0;
  // No SA_RESTART: a call that blocks (a lock, a device, a full line) ends
  // with EINTR, and its caller looks at the flags.
  handle(SIGHUP, onLineSignal, 0);
  handle(SIGTERM, onLineSignal, 0);
  handle(SIGWINCH, onLineSignal, SA_RESTART);
  handle(SIGINT, onBreakSignal, SA_RESTART | onStack);
  handle(SIGQUIT, onBreakSignal, SA_RESTART | onStack);
  for (int fatal : kFatalSignals) handle(fatal, onFatalSignal, onStack);
  // A caller gone from a socket or pipe shows as a lost carrier, not a kill.
  ::signal(SIGPIPE, SIG_IGN);
}

int keepTerminal(int fd, const termios& settings, int resetFd, std::string_view resetBytes) {
  if (fd < 0) return -1;
  for (int slot = 0; slot < kTerminalSlots; ++slot) {
    TerminalSlot& terminal = terminals[slot];
    if (terminal.claimed) continue;
    terminal.claimed = true;
    terminal.fd = fd;
    terminal.settings = settings;
    terminal.resetFd = resetFd;
    terminal.resetSize = resetBytes.size() < kMaxResetBytes ? resetBytes.size() : kMaxResetBytes;
    if (terminal.resetSize > 0) {
      std::memcpy(terminal.resetBytes, resetBytes.data(), terminal.resetSize);
    }
    terminal.kept.store(true, std::memory_order_release);
    return slot;
  }
  return -1;
}

void forgetTerminal(int slot) {
  if (slot < 0 || slot >= kTerminalSlots) return;
  terminals[slot].kept.store(false, std::memory_order_release);
  terminals[slot].claimed = false;
}

bool KeptTerminal::keep(int fd, int resetFd, std::string_view resetBytes) {
  giveBack();
  if (fd < 0 || ::tcgetattr(fd, &saved_) != 0) return false;
  fd_ = fd;
  slot_ = keepTerminal(fd, saved_, resetFd, resetBytes);
  return true;
}

void KeptTerminal::change(const termios& settings) {
  if (fd_ < 0) return;
  ::tcsetattr(fd_, TCSANOW, &settings);
  changed_ = true;
}

void KeptTerminal::giveBack() {
  if (fd_ < 0) return;
  if (changed_) ::tcsetattr(fd_, TCSANOW, &saved_);
  forgetTerminal(slot_);
  fd_ = slot_ = -1;
  changed_ = false;
}

bool hangUpReceived() { return hangUp != 0; }
bool terminateReceived() { return terminate != 0; }
void setBreakKeysHooked(bool hooked) { breakHooked = hooked ? 1 : 0; }
bool breakKeysHooked() { return breakHooked != 0; }
int wakeDescriptor() { return wakePipe[0]; }

void drain() {
  char buffer[64];
  while (wakePipe[0] >= 0 && ::read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool takeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

}  // namespace sys::signals
