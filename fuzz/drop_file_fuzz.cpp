// One drop-file reader on arbitrary file contents. The target is built once
// per format, DROP_FILE_NAME naming the file as a BBS would write it. Reading
// may end in the door's error trap (a sys::Failure); anything else escaping,
// or a record the format's rules could not have produced, is a finding. The
// bytes go to the parser as they are: no file is written per input.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "brondex/drop_files.h"
#include "fuzz_support.h"
#include "system/failure.h"

namespace {

constexpr std::string_view kDropFileName = DROP_FILE_NAME;

// Values no drop file writes, so a field a reader leaves alone shows as such.
constexpr std::int16_t kUntouchedNode = 77;
constexpr std::int16_t kUntouchedPort = 9;

bool oneOf(std::int32_t value, std::initializer_list<std::int32_t> allowed) {
  for (const std::int32_t candidate : allowed) {
    if (value == candidate) return true;
  }
  return false;
}

bool hasLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// What each format's rules promise about the record once the file is read.
void checkRecord(const brondex::DropFileRecord& record) {
  const std::string_view name = kDropFileName;
  const bool fixedBytes = name == "PCBOARD.SYS" || name == "AUNTIE.SYS";
  if (fixedBytes) {
    // Name: bytes 85-109 with trailing blanks cut; minutes times 60; a
    // binary node byte with blank for node 1; Y or R for graphics.
    FUZZ_CHECK(record.callerName.size() <= 25);
    FUZZ_CHECK(record.callerName.empty() || record.callerName.back() != ' ');
    FUZZ_CHECK(record.secondsAllowed % 60 == 0);
    FUZZ_CHECK(record.secondsAllowed >= -32768 * 60 && record.secondsAllowed <= 32767 * 60);
    FUZZ_CHECK(record.nodeNumber >= 0 && record.nodeNumber <= 255 && record.nodeNumber != ' ');
    FUZZ_CHECK(record.ansiEnabled == 0 || record.ansiEnabled == 1);
  } else {
    // Names come from whole lines, so no line end survives into them.
    FUZZ_CHECK(!hasLineEnd(record.callerName));
  }
  // A name is data: no control byte of the file survives into it.
  for (const char c : record.callerName) {
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) != 127);
  }
  const bool speedDecidesPort =
      fixedBytes || name == "SFDOORS.DAT" || name == "USERINFO.DAT" || name.starts_with("DORINFO");
  if (speedDecidesPort && record.baudRate == 0) FUZZ_CHECK(record.comPort == 0);
  if (name == "CALLINFO.BBS") {
    FUZZ_CHECK(oneOf(record.baudRate, {0, 300, 1200, 2400, 9600, 19200}));
  }
  if (name == "CHAIN.TXT") FUZZ_CHECK(record.nodeNumber == 1);
  if (name.starts_with("DORINFO")) {
    FUZZ_CHECK(record.ansiEnabled <= 1);
    FUZZ_CHECK(record.nodeNumber == name[7] - '0');
  }
  if (name.starts_with("JUMPER")) {
    const int node = (name[6] - '0') * 10 + (name[7] - '0');
    FUZZ_CHECK(record.nodeNumber == (node == 0 ? 1 : node));
  }
  if (name == "USERINFO.DAT") {
    FUZZ_CHECK(record.nodeNumber == kUntouchedNode);
    FUZZ_CHECK(record.comPort == kUntouchedPort || record.comPort == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sys::markLocation(0);
  brondex::DropFileRecord record;
  record.nodeNumber = kUntouchedNode;
  record.comPort = kUntouchedPort;
  try {
    brondex::parseDropFile(kDropFileName, bytes, record);
  } catch (const sys::Failure&) {
    // The door's error trap takes it from here.
    return 0;
  }
  checkRecord(record);
  return 0;
}
