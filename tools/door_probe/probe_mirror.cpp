/*
 * Picks the line from the words given, asks one question on it, then echoes each key back until
 * reading or writing fails or the input ends. Polling, reading and echoing share one loop, so no
 * key is held back for a later one.
 */
#include "probe_mirror.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "probe_lines.h"

namespace probe {
namespace {

constexpr int kPollMillis = 1000;  // the door wakes once a second as well

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

int runMirror(const std::vector<std::string>& words) {
  int in = -1;
  int out = -1;
  for (const std::string& word : words) {
    if (word == "STDIO") {
      in = STDIN_FILENO;
      out = STDOUT_FILENO;
    }
    // The prefix is seven characters long, so SOCKET:5 makes descriptor 5 both input and output.
    if (word.rfind("SOCKET:", 0) == 0) in = out = std::atoi(word.c_str() + 7);
  }
  if (in < 0) {
    const char* device = std::getenv("PORTDEVICE");
    if (device == nullptr) return 2;
    in = out = ::open(device, O_RDWR | O_NOCTTY);
    if (in < 0 || !makeRaw(in)) return 2;
  }
  if (!sendAll(out, "Do you want instructions (y/N) ")) return 2;
  for (;;) {
    pollfd wait{in, POLLIN, 0};
    if (::poll(&wait, 1, kPollMillis) == 0) continue;
    char keys[64];
    const ssize_t got = ::read(in, keys, sizeof keys);
    if (got <= 0) return 0;
    for (ssize_t i = 0; i < got; ++i) {
      // Each key gets a write of its own: "a" and a backspace go out as one byte, then three.
      if (!sendAll(out,
                   keys[i] == '\b' ? std::string_view("\b \b") : std::string_view(&keys[i], 1))) {
        return 0;
      }
    }
  }
}

}  // namespace probe
