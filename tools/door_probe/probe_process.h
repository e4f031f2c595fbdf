// What the door probe reads about the door's process: scheduler time in
// nanoseconds from /proc/PID/schedstat, context switches (each one a sleep
// and a wake-up, never sampled 10 ms clock ticks) and the peak resident set
// from /proc/PID/status, and the moment the process has exited, through a
// pidfd so that it is seen at once rather than at the next poll of waitpid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace probe {

struct ProcessSample {
  std::int64_t cpuNanos = 0;
  std::int64_t contextSwitches = 0;  // voluntary and nonvoluntary
};

std::optional<ProcessSample> sampleProcess(pid_t pid);

// VmHWM in KiB, the peak resident set so far.
std::optional<std::int64_t> peakResidentKib(pid_t pid);

// What a process's mappings cost, from /proc/PID/smaps_rollup, in KiB: its
// proportional share of every page it maps (a page that n processes map
// counts 1/n to each), the pages that it alone maps, and its anonymous ones.
struct SharedMemory {
  std::int64_t pssKib = 0;
  std::int64_t privateKib = 0;
  std::int64_t anonymousKib = 0;
};

std::optional<SharedMemory> sharedMemory(pid_t pid);

struct Exited {
  int status = 0;
  std::int64_t atNanos = 0;    // monotonic time at which the exit was seen
  std::int64_t maxRssKib = 0;  // from wait4
  std::int64_t cpuMicros = 0;  // user and system time of its whole life, from wait4
};

// Waits at most `limitMillis` for the child to end; kills it after that.
// nullopt when it had to be killed.
std::optional<Exited> awaitExit(pid_t child, int limitMillis);

// The probe's own child, killed if the probe itself is stopped by its alarm;
// watchAnotherChild adds one more to be killed with it.
void watchChild(pid_t child);
void watchAnotherChild(pid_t child);
// Ends the probe, and the door with it, after this many seconds whatever happens.
void armProbeDeadline(unsigned seconds);

}  // namespace probe
