// The two sides of the sysop's watch reading what the other sent. An input
// whose first byte is even is read as a door's screens, one odd as a
// watcher's keys, whole and then one byte at a time. A screen taken is one
// the door could have sent: encoded again it gives the very bytes taken,
// with the width 40 or 80 and the cursor on the screen. Keys taken are keys
// of the local keyboard (one byte not 0, or 0 and a scan code) whose
// messages are the bytes taken; whatever is left is the start of a message.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "fuzz_support.h"
#include "system/watch_protocol.h"

namespace {

using sys::watch::Taken;

// Takes screens from `bytes` until it needs more or is refused; returns the
// bytes taken.
std::string takeScreens(std::string& bytes) {
  std::string taken;
  for (;;) {
    const std::string before = bytes;
    sys::TextScreen screen;
    sys::DoorNote note;
    if (sys::watch::takeScreen(bytes, screen, note) != Taken::kScreen) return taken;
    const std::string message = before.substr(0, before.size() - bytes.size());
    FUZZ_CHECK(screen.width() == 40 || screen.width() == 80);
    FUZZ_CHECK(screen.cursor().col <= screen.width());
    FUZZ_CHECK(sys::watch::encodeScreen(screen, note) == message);
    taken += message;
  }
}

void checkKeys(const std::string& input) {
  std::string whole = input;
  std::deque<std::string> keys;
  const bool allKeys = sys::watch::takeKeys(whole, keys);
  std::string again;
  for (const std::string& key : keys) {
    FUZZ_CHECK((key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0'));
    again += sys::watch::encodeKey(key);
  }
  if (allKeys) {
    FUZZ_CHECK(again + whole == input);
    FUZZ_CHECK(whole.size() < 4);
  }
  // Fed a byte at a time, the same keys come, as long as all are keys.
  std::string split;
  std::deque<std::string> splitKeys;
  bool splitAllKeys = true;
  for (const char byte : input) {
    split.push_back(byte);
    if (!sys::watch::takeKeys(split, splitKeys)) {
      splitAllKeys = false;
      break;
    }
  }
  FUZZ_CHECK(splitAllKeys == allKeys);
  if (allKeys) FUZZ_CHECK(splitKeys == keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 1) {
    checkKeys(input);
    return 0;
  }
  std::string whole = input;
  const std::string taken = takeScreens(whole);
  FUZZ_CHECK(taken + whole == input);
  std::string split;
  std::string splitTaken;
  for (const char byte : input) {
    split.push_back(byte);
    splitTaken += takeScreens(split);
  }
  FUZZ_CHECK(splitTaken == taken);
  return 0;
}
