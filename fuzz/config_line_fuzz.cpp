// configLine on arbitrary message files (BRONDEX.TXT). The first byte of the
// input picks how many lines are asked for, the next bytes which ones
// (1-100); the rest is the file. Each answer must be that line of the file as
// the door splits lines (CR LF, LF or CR; a last line without an end counts),
// a file too short for the line must raise error 62, and a line asked for
// again, from the cache or from the file, must not change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/config_line.h"
#include "brondex/session.h"
#include "fuzz_support.h"
#include "system/failure.h"

namespace {

using brondex::session;

constexpr int kLastLine = 100;
constexpr std::size_t kMostAsks = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  if (size < 1) return 0;
  const std::size_t asks = std::min<std::size_t>(1 + data[0] % kMostAsks, size - 1);
  std::vector<int> lineNumbers;
  for (std::size_t i = 0; i < asks; ++i) lineNumbers.push_back(1 + data[1 + i] % kLastLine);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + asks), size - 1 - asks);

  brondex::startFreshCall();
  session.libConfigPath = fuzzing::writeScratchFile("BRONDEX.TXT", bytes);
  const std::vector<std::string> lines = fuzzing::fileLines(bytes);
  for (int pass = 0; pass < 2; ++pass) {
    for (const int n : lineNumbers) {
      try {
        const std::string line = brondex::configLine(n);
        FUZZ_CHECK(static_cast<std::size_t>(n) <= lines.size());
        FUZZ_CHECK(line == lines[static_cast<std::size_t>(n) - 1]);
      } catch (const sys::Failure& failure) {
        FUZZ_CHECK(failure.errorNumber() == sys::kErrorInputPastEnd);
        FUZZ_CHECK(static_cast<std::size_t>(n) > lines.size());
      }
    }
  }
  return 0;
}
