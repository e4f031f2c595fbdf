// Terminal key sequences to PC keys. A sequence is ESC [ (CSI) or ESC O
// (SS3), parameter bytes, and one final byte; the Linux console adds
// ESC [ [ letter for F1-F5. The sequence's extent is found first (complete,
// still partial, or not a sequence at all), then its name, with modifiers
// removed, is looked up in a sorted table. A complete sequence that is not
// in the table is swallowed: it is some key the door has no use for.
#include "system/key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace sys {
namespace {

constexpr char kEsc = '\x1b';

// Longer than this, ESC included, and it is no key but noise.
constexpr std::size_t kMaxSequenceBytes = 32;

struct KeySequence {
  std::string_view name;
  std::uint8_t character;
  std::uint8_t scanCode;
};

// Columns: the sequence after its ESC, with any modifier parameter removed
// (ESC [1;5A is "[A", ESC [15;2~ is "[15~"); the PC character code, 0 for an
// extended key; the PC scan code that follows the 0. Sorted by name.
constexpr KeySequence kSequences[] = {
    {"OA", 0, 0x48},    // Up, cursor keys in application mode
    {"OB", 0, 0x50},    // Down
    {"OC", 0, 0x4D},    // Right
    {"OD", 0, 0x4B},    // Left
    {"OF", 0, 0x4F},    // End
    {"OH", 0, 0x47},    // Home
    {"OM", 13, 0},      // keypad Enter, keypad in application mode
    {"OP", 0, 0x3B},    // F1, xterm
    {"OQ", 0, 0x3C},    // F2
    {"OR", 0, 0x3D},    // F3
    {"OS", 0, 0x3E},    // F4
    {"OX", '=', 0},     // keypad =
    {"Oa", 0, 0x48},    // Ctrl+Up, rxvt
    {"Ob", 0, 0x50},    // Ctrl+Down
    {"Oc", 0, 0x4D},    // Ctrl+Right
    {"Od", 0, 0x4B},    // Ctrl+Left
    {"Oj", '*', 0},     // keypad *
    {"Ok", '+', 0},     // keypad +
    {"Ol", ',', 0},     // keypad ,
    {"Om", '-', 0},     // keypad -
    {"On", '.', 0},     // keypad .
    {"Oo", '/', 0},     // keypad /
    {"Op", '0', 0},     // keypad 0
    {"Oq", '1', 0},     // keypad 1
    {"Or", '2', 0},     // keypad 2
    {"Os", '3', 0},     // keypad 3
    {"Ot", '4', 0},     // keypad 4
    {"Ou", '5', 0},     // keypad 5
    {"Ov", '6', 0},     // keypad 6
    {"Ow", '7', 0},     // keypad 7
    {"Ox", '8', 0},     // keypad 8
    {"Oy", '9', 0},     // keypad 9
    {"[11~", 0, 0x3B},  // F1, rxvt and old xterm
    {"[12~", 0, 0x3C},  // F2
    {"[13~", 0, 0x3D},  // F3
    {"[14~", 0, 0x3E},  // F4
    {"[15~", 0, 0x3F},  // F5
    {"[17~", 0, 0x40},  // F6
    {"[18~", 0, 0x41},  // F7
    {"[19~", 0, 0x42},  // F8
    {"[1~", 0, 0x47},   // Home, Linux console, screen and tmux
    {"[20~", 0, 0x43},  // F9
    {"[21~", 0, 0x44},  // F10
    {"[23~", 0, 0x85},  // F11
    {"[24~", 0, 0x86},  // F12
    {"[2~", 0, 0x52},   // Insert
    {"[3~", 0, 0x53},   // Delete
    {"[4~", 0, 0x4F},   // End, Linux console, screen and tmux
    {"[5~", 0, 0x49},   // Page Up
    {"[6~", 0, 0x51},   // Page Down
    {"[7~", 0, 0x47},   // Home, rxvt
    {"[8~", 0, 0x4F},   // End, rxvt
    {"[A", 0, 0x48},    // Up
    {"[B", 0, 0x50},    // Down
    {"[C", 0, 0x4D},    // Right
    {"[D", 0, 0x4B},    // Left
    {"[F", 0, 0x4F},    // End, xterm
    {"[H", 0, 0x47},    // Home, xterm
    {"[P", 0, 0x3B},    // F1 with a modifier, xterm (ESC [1;2P)
    {"[Q", 0, 0x3C},    // F2 with a modifier
    {"[R", 0, 0x3D},    // F3 with a modifier
    {"[S", 0, 0x3E},    // F4 with a modifier
    {"[Z", 0, 0x0F},    // Shift+Tab
    {"[[A", 0, 0x3B},   // F1, Linux console
    {"[[B", 0, 0x3C},   // F2, Linux console
    {"[[C", 0, 0x3D},   // F3, Linux console
    {"[[D", 0, 0x3E},   // F4, Linux console
    {"[[E", 0, 0x3F},   // F5, Linux console
    {"[a", 0, 0x48},    // Shift+Up, rxvt
    {"[b", 0, 0x50},    // Shift+Down
    {"[c", 0, 0x4D},    // Shift+Right
    {"[d", 0, 0x4B},    // Shift+Left
};

constexpr bool strictlyIncreasing() {
  for (std::size_t i = 1; i < std::size(kSequences); ++i) {
    if (!(kSequences[i - 1].name < kSequences[i].name)) return false;
  }
  return true;
}
static_assert(strictlyIncreasing(), "kSequences must be sorted by name, without repeats");

struct KeyRow {
  std::string_view keys;
  std::uint8_t firstScanCode;
};

// The PC numbers its keys along the rows of the keyboard. Alt with a letter
// gives 0 and that letter key's scan code; Alt with a digit has codes of its
// own, 78h for 1 up to 81h for 0.
constexpr KeyRow kAltRows[] = {
    {"1234567890", 0x78},
    {"QWERTYUIOP", 0x10},
    {"ASDFGHJKL", 0x1E},
    {"ZXCVBNM", 0x2C},
};

std::string extendedKey(std::uint8_t scanCode) { return {'\0', static_cast<char>(scanCode)}; }

std::optional<std::uint8_t> altScanCode(char key) {
  const char upper = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
  for (const KeyRow& row : kAltRows) {
    const std::size_t at = row.keys.find(upper);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScanCode + at);
  }
  return std::nullopt;
}

// A byte outside any escape sequence.
std::string plainKey(char byte) {
  switch (static_cast<std::uint8_t>(byte)) {
    case 0x7F:  // terminals send DEL for the Backspace key
      return "\b";
    case 0x00:  // Ctrl+Space or Ctrl+@: the PC gives 0 with the scan code of its 2 key
      return extendedKey(0x03);
    default:
      return std::string(1, byte);
  }
}

enum class Match { kFound, kPartial, kNone };

struct Extent {
  Match match;
  std::size_t length;  // of a found sequence, ESC included
};

bool isParameterByte(char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }

// How far the escape sequence at the start of bytes (an ESC) reaches.
Extent extentOf(std::string_view bytes) {
  if (bytes.size() < 2) return {Match::kPartial, 0};
  const bool csi = bytes[1] == '[';
  if (!csi && bytes[1] != 'O') return {Match::kNone, 0};
  if (csi && bytes.size() > 2 && bytes[2] == '[') {
    if (bytes.size() < 4) return {Match::kPartial, 0};
    return isFinalByte(bytes[3]) ? Extent{Match::kFound, 4} : Extent{Match::kNone, 0};
  }
  for (std::size_t i = 2;; ++i) {
    if (i >= kMaxSequenceBytes) return {Match::kNone, 0};
    if (i == bytes.size()) return {Match::kPartial, 0};
    if (isParameterByte(bytes[i])) continue;
    // rxvt ends Shift+key with $ where others send ~.
    const bool final = isFinalByte(bytes[i]) || (csi && bytes[i] == '$');
    return final ? Extent{Match::kFound, i + 1} : Extent{Match::kNone, 0};
  }
}

// The table name of a complete sequence given without its ESC.
std::string nameOf(std::string_view sequence) {
  char final = sequence.back();
  if (sequence[0] == 'O') return {'O', final};  // SS3 parameters are modifiers only
  if (sequence.starts_with("[[")) return std::string(sequence);
  std::string_view params = sequence.substr(1, sequence.size() - 2);
  std::string_view key = params.substr(0, params.find(';'));
  // rxvt marks Ctrl, Shift and both by ending with ^, $ and @ in place of ~.
  if (!key.empty() && (final == '^' || final == '$' || final == '@')) final = '~';
  // xterm writes a modified letter key as 1;modifier before the letter.
  if (final != '~' && key == "1") key = {};
  return "[" + std::string(key) + final;
}

const KeySequence* lookUp(std::string_view sequence) {
  const std::string name = nameOf(sequence);
  const auto* found = std::ranges::lower_bound(kSequences, std::string_view(name), {}, &KeySequence::name);
  if (found == std::end(kSequences) || found->name != name) return nullptr;
  return found;
}

std::string keyOf(const KeySequence& sequence) {
  if (sequence.character != 0) return std::string(1, static_cast<char>(sequence.character));
  return extendedKey(sequence.scanCode);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMicros) {
  // Bytes that have waited too long are given up before new ones join them.
  if (!input_.empty() && escapeDelayPassed(nowMicros)) decode(true);
  if (bytes.empty()) return;
  input_.append(bytes);
  lastByteMicros_ = nowMicros;
  decode(false);
}

std::string KeyDecoder::next(std::int64_t nowMicros) {
  if (!input_.empty() && escapeDelayPassed(nowMicros)) decode(true);
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string KeyDecoder::take(char byte, std::int64_t nowMicros) {
  if (isKeyAlone(byte)) return plainKey(byte);
  feed(std::string_view(&byte, 1), nowMicros);
  return next(nowMicros);
}

std::string KeyDecoder::keyAlone(char byte) { return plainKey(byte); }

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (input_.empty()) return std::nullopt;
  return lastByteMicros_ + kEscapeDelayMicros;
}

bool KeyDecoder::escapeDelayPassed(std::int64_t nowMicros) const {
  return nowMicros - lastByteMicros_ >= kEscapeDelayMicros;
}

void KeyDecoder::decode(bool escapeDelayPassed) {
  while (!input_.empty()) {
    if (input_[0] != kEsc) {
      keys_.push_back(plainKey(input_[0]));
      input_.erase(0, 1);
      continue;
    }
    const Extent extent = extentOf(input_);
    if (extent.match == Match::kPartial && !escapeDelayPassed) return;
    if (extent.match == Match::kFound) {
      if (const KeySequence* sequence = lookUp(std::string_view(input_).substr(1, extent.length - 1))) {
        keys_.push_back(keyOf(*sequence));
      }
      input_.erase(0, extent.length);
      continue;
    }
    // No sequence after all: Alt with the key that follows, else the Escape
    // key on its own and what follows decoded afresh. An ESC O given up is
    // Alt+Shift+O, or from a caller the Escape key and O.
    if (escBeforeKey_ == EscBeforeKey::kAltKey && input_.size() > 1) {
      if (const auto scanCode = altScanCode(input_[1])) {
        keys_.push_back(extendedKey(*scanCode));
        input_.erase(0, 2);
        continue;
      }
    }
    keys_.push_back(std::string(1, kEsc));
    input_.erase(0, 1);
  }
}

}  // namespace sys
