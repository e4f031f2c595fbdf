#include "system/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace sys::signals {
namespace {

volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t terminate = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t breakHooked = 0;
int wakePipe[2] = {-1, -1};
void (*restore)() = nullptr;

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

// The terminal goes back to how the sysop had it, then the signal takes its
// usual course.
void onFatalSignal(int number) {
  if (restore != nullptr) restore();
  ::signal(number, SIG_DFL);
  ::raise(number);
}

void onBreakSignal(int number) {
  if (breakHooked) return;
  onFatalSignal(number);
}

void handle(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, nullptr);
}

}  // namespace

void install(void (*restoreTerminal)()) {
  if (wakePipe[0] >= 0) return;
  restore = restoreTerminal;
  if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
  handle(SIGHUP, onLineSignal);
  handle(SIGTERM, onLineSignal);
  handle(SIGWINCH, onLineSignal);
  handle(SIGINT, onBreakSignal);
  handle(SIGQUIT, onBreakSignal);
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) handle(fatal, onFatalSignal);
  // A caller gone from a socket or pipe shows as a lost carrier, not a kill.
  ::signal(SIGPIPE, SIG_IGN);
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
