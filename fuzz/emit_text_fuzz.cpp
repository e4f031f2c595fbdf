// printText, and through it the one place where every line of the door goes
// out to both sides, on arbitrary bytes. The first input byte picks the
// caller's port (a caller or a local session), the sysop's colour choice and
// the line shaping asked for; the second a colour set just before; the rest
// is the line. The same line goes to a caller without ANSI and to one with
// it, each on a fresh session, and the two must agree: the ANSI caller's
// bytes less their colour sequences are what the plain caller got (for
// lines without an ESC of their own), the sysop sees what the colour choice
// says, the status row keeps its place, and every escape sequence on either
// side is one the ANSI console understands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "brondex/door_ended.h"
#include "brondex/output.h"
#include "brondex/session.h"
#include "fuzz_support.h"
#include "system/failure.h"

namespace {

using brondex::session;

struct Sent {
  std::string caller;
  std::string local;
};

struct Choices {
  std::int16_t comPort;
  std::int16_t colourChoice;
  bool centre;
  bool spread;
  bool autoColour;
  std::int16_t foreground;
  std::int16_t background;
};

// The sysop's screen shows a byte 255 as a blank.
std::string asShownLocally(std::string bytes) {
  for (char& byte : bytes) {
    if (static_cast<unsigned char>(byte) == 255) byte = ' ';
  }
  return bytes;
}

Sent emit(const Choices& choices, std::int16_t ansiEnabled, std::string_view line) {
  fuzzing::DoorSession door({.comPort = choices.comPort,
                             .ansiEnabled = ansiEnabled,
                             .colourChoice = choices.colourChoice});
  scripted::ScriptedMachine& machine = door.machine();
  const std::size_t sentMark = machine.sent().size();
  const std::size_t localMark = machine.localTranscript().size();
  session.centreNextLine = choices.centre ? 1 : 0;
  session.spreadNextLine = choices.spread ? 1 : 0;
  session.autoColourOnce = choices.autoColour ? 1 : 0;
  try {
    brondex::setColor(choices.foreground, choices.background);
    brondex::printText(line);
  } catch (const sys::Failure& failure) {
    std::fprintf(stderr, "error %d at %d\n", failure.errorNumber(), failure.location());
    FUZZ_CHECK(!"showing a line must not fail");
  } catch (const brondex::DoorEnded&) {
    FUZZ_CHECK(!"showing a line must not end the door");
  }
  const sys::CursorPosition cursor = machine.screen().cursor();
  FUZZ_CHECK(cursor.row >= 1 && cursor.row <= 25 && cursor.col >= 1 && cursor.col <= 80);
  if (line.find('\x1b') == std::string_view::npos) fuzzing::checkSequencesUnderstood(machine);
  return {machine.sent().substr(sentMark), machine.localTranscript().substr(localMark)};
}

// Takes out every ESC [ digits-and-semicolons m.
std::string withoutColourSequences(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
      if (j < bytes.size() && bytes[j] == 'm') {
        i = j + 1;
        continue;
      }
    }
    out += bytes[i++];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t colour = data[1];
  const std::string_view line(reinterpret_cast<const char*>(data + 2), size - 2);
  const Choices choices{
      .comPort = static_cast<std::int16_t>((flags & 1) != 0 ? 0 : 1),
      .colourChoice = static_cast<std::int16_t>((flags >> 1) % 3 - 1),
      .centre = (flags & 0x08) != 0,
      .spread = (flags & 0x10) != 0,
      .autoColour = (flags & 0x20) != 0,
      .foreground = static_cast<std::int16_t>(colour % 32),
      .background = static_cast<std::int16_t>((colour >> 5) % 8),
  };

  const Sent plain = emit(choices, 0, line);
  const Sent ansi = emit(choices, 1, line);

  const bool noLineEnd = !line.empty() && line.back() == ';';
  for (const Sent* sent : {&plain, &ansi}) {
    if (choices.comPort == 0) {
      FUZZ_CHECK(sent->caller.empty());
    } else if (!noLineEnd) {
      FUZZ_CHECK(sent->caller.ends_with("\r\n"));
    }
    if (choices.colourChoice == -1 && choices.comPort != 0) {
      FUZZ_CHECK(sent->local == asShownLocally(sent->caller));
    }
  }
  // The sysop without colour sees what the plain caller sees.
  if (choices.colourChoice == 0 && choices.comPort != 0) {
    FUZZ_CHECK(plain.local == asShownLocally(plain.caller));
    FUZZ_CHECK(ansi.local == asShownLocally(plain.caller));
  }
  if (line.find('\x1b') == std::string_view::npos && choices.comPort != 0) {
    FUZZ_CHECK(plain.caller.find('\x1b') == std::string::npos);
    FUZZ_CHECK(withoutColourSequences(ansi.caller) == plain.caller);
  }
  return 0;
}
