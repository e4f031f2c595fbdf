// The caller's bytes on their way to keys, as the door polls for them on the
// scripted machine. The input is a list of reads: a gap byte (milliseconds
// after the read before), a length byte (0-15 bytes follow) and the bytes,
// until about two minutes of virtual time. Whatever they hold, the door's
// keys (with the pager's cursor keys taken) are printable bytes, BS, CR, ESC
// or one of the six cursor keys; no key comes without a byte for it; the
// caller's bytes never end the door as the sysop's hot keys would; and once
// the last read is in, every byte is taken within the escape delay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brondex/door_ended.h"
#include "brondex/input.h"
#include "fuzz_support.h"
#include "system/key_decoder.h"

namespace {

constexpr std::int64_t kMostVirtualMicros = 120'000'000;
constexpr int kMostPolls = 1'000'000;

bool isDoorKey(std::string_view key) {
  if (key.size() == 1) {
    const auto byte = static_cast<unsigned char>(key[0]);
    return (byte >= 32 && byte <= 126) || byte == 8 || byte == 13 || byte == 27;
  }
  for (const std::string_view cursor : {brondex::kUpKey, brondex::kDownKey, brondex::kPageUpKey,
                                        brondex::kPageDownKey, brondex::kHomeKey, brondex::kEndKey}) {
    if (key == cursor) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::DoorSession door(scripted::SessionSetup{});
  scripted::ScriptedMachine& machine = door.machine();
  const std::int64_t start = machine.microseconds() + 1'000;
  std::int64_t at = start;
  std::size_t bytesSent = 0;
  std::size_t i = 0;
  while (i + 2 <= size && at - start < kMostVirtualMicros) {
    at += std::int64_t{data[i]} * 1'000;
    const std::size_t length = std::min<std::size_t>(data[i + 1] % 16, size - i - 2);
    const std::string read(reinterpret_cast<const char*>(data + i + 2), length);
    i += 2 + length;
    if (read.empty()) continue;
    machine.typeAt(scripted::Side::kCaller, static_cast<double>(at) / 1e6, read);
    bytesSent += read.size();
  }

  std::size_t keys = 0;
  // When the last key came out: a door that has taken everything sleeps on
  // until its watchdog is due, so the clock at the end says nothing.
  std::int64_t lastKeyAt = start;
  try {
    for (int poll = 0; poll < kMostPolls; ++poll) {
      const std::string key = brondex::getKey(brondex::CursorKeys::kTaken);
      if (!key.empty()) {
        FUZZ_CHECK(isDoorKey(key));
        ++keys;
        lastKeyAt = machine.microseconds();
      }
      if (machine.microseconds() >= at && machine.allKeysTaken() &&
          machine.microseconds() >= at + sys::KeyDecoder::kEscapeDelayMicros) {
        break;
      }
    }
    // Whatever is left comes out now, without a wait.
    for (std::string key = brondex::waitingKey(brondex::CursorKeys::kTaken); !key.empty();
         key = brondex::waitingKey(brondex::CursorKeys::kTaken)) {
      FUZZ_CHECK(isDoorKey(key));
      ++keys;
      lastKeyAt = machine.microseconds();
    }
  } catch (const brondex::DoorEnded&) {
    FUZZ_CHECK(!"the caller's bytes ended the door");
  }
  FUZZ_CHECK(machine.allKeysTaken());
  FUZZ_CHECK(keys <= bytesSent);
  FUZZ_CHECK(lastKeyAt <= at + sys::KeyDecoder::kEscapeDelayMicros + 1'000'000);
  return 0;
}
