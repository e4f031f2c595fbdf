// substituteFileCodes on arbitrary lines and arbitrary names. The input is
// the sysop's name, the BBS's name, the caller's name and the line, split at
// the first three NUL bytes. The result must be what the documented order of
// replacements gives, written out here apart from the door's own code: each
// code replaced left to right, a search resuming behind the text it put in,
// then both case codes taken out and the case changes applied. The caller's
// name goes in as data: control bytes blank, each "@" the ordinal sign A6h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brondex/session.h"
#include "brondex/template_codes.h"
#include "fuzz_support.h"

namespace {

using brondex::session;

bool replaceAll(std::string& text, std::string_view find, std::string_view by) {
  if (find == by) return false;
  bool any = false;
  std::size_t at = text.find(find);
  while (at != std::string::npos) {
    text.replace(at, find.size(), by);
    any = true;
    at = text.find(find, at + by.size());
  }
  return any;
}

std::string caseChanged(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string inert(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
    if (c == '@') c = '\xA6';
  }
  return name;
}

std::string substitutedByTheRule(std::string line, const std::string& date,
                                 const std::string& time) {
  if (line.find('@') == std::string::npos) return line;
  replaceAll(line, "@SYSOPNAME@", session.sysopName);
  replaceAll(line, "@BBSNAME@", session.bbsName);
  replaceAll(line, "@NAME@", inert(session.callerName));
  replaceAll(line, "@DATE@", date);
  replaceAll(line, "@TIME@", time);
  const bool lower = replaceAll(line, "@LCASE@", "");
  const bool upper = replaceAll(line, "@UCASE@", "");
  if (lower) line = caseChanged(line, false);
  if (upper) line = caseChanged(line, true);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static scripted::ScriptedMachine machine;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
      names.emplace_back();
      continue;
    }
    names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  brondex::startFreshCall();
  session.sysopName = names[0];
  session.bbsName = names[1];
  session.callerName = names[2];
  const std::string given(rest);

  std::string line = given;
  brondex::substituteFileCodes(line);
  FUZZ_CHECK(line == substitutedByTheRule(given, machine.date(), machine.timeOfDay().substr(0, 5)));
  return 0;
}
