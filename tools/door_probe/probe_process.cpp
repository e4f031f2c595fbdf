/*
 * Measures a process from outside through /proc, waits for a child's end, and kills the watched
 * children when the alarm fires. The /proc readers give nullopt when a value they need cannot be
 * read, so a vanished process does not pass for one with zero usage. The watch list is shared
 * between ordinary code and the signal handler.
 */
#include "probe_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "probe_clock.h"

namespace probe {
namespace {

// The children that the probe's alarm ends with it: one door, or all of a
// many-door run. A plain array, as the alarm's handler reads it.
constexpr std::size_t kMaxWatched = 4096;
volatile pid_t watchedChildren[kMaxWatched] = {};
volatile std::size_t watchedCount = 0;

// The key must start the line, so "voluntary_ctxt_switches:" does not match the nonvoluntary line.
// stoll skips the blanks before the number and stops at a unit such as kB.
std::optional<std::int64_t> statusField(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  }
  return std::nullopt;
}

// Runs as a signal handler, so it keeps to kill, write and _exit, which are async-signal-safe;
// stdio or allocation could deadlock here.
void onDeadline(int) {
  for (std::size_t i = 0; i < watchedCount; ++i) {
    if (watchedChildren[i] > 0) ::kill(watchedChildren[i], SIGKILL);
  }
  static constexpr char kMessage[] = "error=the probe ran out of time\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(3);
}

}  // namespace

std::optional<ProcessSample> sampleProcess(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  ProcessSample sample;
  if (!(schedstat >> sample.cpuNanos)) return std::nullopt;
  const auto voluntary = statusField(pid, "voluntary_ctxt_switches:");
  const auto nonvoluntary = statusField(pid, "nonvoluntary_ctxt_switches:");
  if (!voluntary || !nonvoluntary) return std::nullopt;
  sample.contextSwitches = *voluntary + *nonvoluntary;
  return sample;
}

std::optional<std::int64_t> peakResidentKib(pid_t pid) { return statusField(pid, "VmHWM:"); }

std::optional<SharedMemory> sharedMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  SharedMemory memory;
  bool read = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    std::int64_t kib = 0;
    // Lines without a number in second place, such as the address header, are passed over.
    if (!(fields >> key >> kib)) continue;
    if (key == "Pss:") {
      memory.pssKib = kib;
      read = true;
    } else if (key == "Private_Clean:" || key == "Private_Dirty:") {
      // Clean and dirty pages come on separate lines: 12 and 30 KiB make 42.
      memory.privateKib += kib;
    } else if (key == "Anonymous:") {
      memory.anonymousKib = kib;
    }
  }
  if (!read) return std::nullopt;
  return memory;
}

std::optional<Exited> awaitExit(pid_t child, int limitMillis) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  const std::int64_t deadline = monotonicNanos() + std::int64_t{limitMillis} * 1'000'000;
  Exited exited;
  if (pidfd >= 0) {
    pollfd wait{pidfd, POLLIN, 0};
    for (;;) {
      // Worked out anew on each pass, so a poll broken off by a signal does not extend the limit.
      const std::int64_t left = (deadline - monotonicNanos()) / 1'000'000;
      const int ready = ::poll(&wait, 1, left > 0 ? static_cast<int>(left) : 0);
      if (ready > 0 || left <= 0 || (ready < 0 && errno != EINTR)) break;
    }
    // Taken before reaping, so the time wait4 needs is not counted.
    exited.atNanos = monotonicNanos();
    ::close(pidfd);
  }
  rusage usage{};
  for (;;) {
    // Asked before the deadline is checked, so a child that ended just at the limit still counts
    // as exited.
    const pid_t done = ::wait4(child, &exited.status, WNOHANG, &usage);
    if (done == child) break;
    if (monotonicNanos() >= deadline) {
      ::kill(child, SIGKILL);
      ::wait4(child, &exited.status, 0, &usage);
      return std::nullopt;
    }
    sleepMillis(1);
  }
  // Without a pidfd the exit is noticed only between the 1 ms sleeps, so this time is coarser.
  if (pidfd < 0) exited.atNanos = monotonicNanos();
  exited.maxRssKib = usage.ru_maxrss;
  for (const timeval& part : {usage.ru_utime, usage.ru_stime}) {
    exited.cpuMicros += std::int64_t{part.tv_sec} * 1'000'000 + part.tv_usec;
  }
  return exited;
}

// Starts the list afresh, dropping children watched before.
void watchChild(pid_t child) {
  watchedChildren[0] = child;
  watchedCount = 1;
}

void watchAnotherChild(pid_t child) {
  if (watchedCount < kMaxWatched) {
    watchedChildren[watchedCount] = child;
    // Raised only after the slot is filled, so the handler never counts an entry not yet written.
    watchedCount = watchedCount + 1;
  }
}

void armProbeDeadline(unsigned seconds) {
  ::signal(SIGALRM, onDeadline);
  ::alarm(seconds);
}

}  // namespace probe
