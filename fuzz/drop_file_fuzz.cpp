// One drop-file reader on arbitrary file contents. The target is built once
// per format, DROP_FILE_NAME naming the file as a BBS would write it. Reading
// may end in the door's error trap (a sys::Failure); anything else escaping,
// or a record the format's rules could not have produced, is a finding.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "brondex/drop_files.h"
#include "brondex/session.h"
#include "fuzz_support.h"
#include "system/failure.h"

namespace {

using brondex::session;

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
void checkRecord() {
  const std::string_view name = kDropFileName;
  const bool fixedBytes = name == "PCBOARD.SYS" || name == "AUNTIE.SYS";
  if (fixedBytes) {
    // Name: bytes 85-109 with trailing blanks cut; minutes times 60; a
    // binary node byte with blank for node 1; Y or R for graphics.
    FUZZ_CHECK(session.callerName.size() <= 25);
    FUZZ_CHECK(session.callerName.empty() || session.callerName.back() != ' ');
    FUZZ_CHECK(session.secondsAllowed % 60 == 0);
    FUZZ_CHECK(session.secondsAllowed >= -32768 * 60 && session.secondsAllowed <= 32767 * 60);
    FUZZ_CHECK(session.nodeNumber >= 0 && session.nodeNumber <= 255 && session.nodeNumber != ' ');
    FUZZ_CHECK(session.ansiEnabled == 0 || session.ansiEnabled == 1);
  } else {
    // Names come from whole lines, so no line end survives into them.
    FUZZ_CHECK(!hasLineEnd(session.callerName));
  }
  // A name is data: no control byte of the file survives into it.
  for (const char c : session.callerName) {
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) != 127);
  }
  const bool speedDecidesPort =
      fixedBytes || name == "SFDOORS.DAT" || name == "USERINFO.DAT" || name.starts_with("DORINFO");
  if (speedDecidesPort && session.baudRate == 0) FUZZ_CHECK(session.comPort == 0);
  if (name == "CALLINFO.BBS") {
    FUZZ_CHECK(oneOf(session.baudRate, {0, 300, 1200, 2400, 9600, 19200}));
  }
  if (name == "CHAIN.TXT") FUZZ_CHECK(session.nodeNumber == 1);
  if (name.starts_with("DORINFO")) {
    FUZZ_CHECK(session.ansiEnabled <= 1);
    FUZZ_CHECK(session.nodeNumber == name[7] - '0');
  }
  if (name.starts_with("JUMPER")) {
    const int node = (name[6] - '0') * 10 + (name[7] - '0');
    FUZZ_CHECK(session.nodeNumber == (node == 0 ? 1 : node));
  }
  if (name == "USERINFO.DAT") {
    FUZZ_CHECK(session.nodeNumber == kUntouchedNode);
    FUZZ_CHECK(session.comPort == kUntouchedPort || session.comPort == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  brondex::startFreshCall();
  session.nodeNumber = kUntouchedNode;
  session.comPort = kUntouchedPort;
  session.dropFilePath = fuzzing::writeScratchFile(kDropFileName, bytes);
  try {
    brondex::readDropFile();
  } catch (const sys::Failure&) {
    // The door's error trap takes it from here.
    return 0;
  }
  FUZZ_CHECK(session.dropFileName == kDropFileName);
  FUZZ_CHECK(session.dropFileDir == fuzzing::scratchDirectory() + "/");
  checkRecord();
  return 0;
}
