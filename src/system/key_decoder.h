// The sysop's keyboard as the door reads it: bytes from a terminal in raw
// mode turned into keys in the PC form, one byte for an ordinary key or the
// byte 0 and the PC scan code for an extended key. Knows the function,
// cursor and editing keys of xterm, the Linux console, screen/tmux and rxvt
// (with and without modifiers), the keypad in application mode, and Alt as
// ESC before the key. Bytes may arrive split anywhere; the decoder is given
// the time of each call and never reads a clock. The caller's bytes are
// decoded with the same table, without Alt keys.
#pragma once

#include <concepts>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

class KeyDecoder {
 public:
  // What an ESC is before a byte that begins no sequence. On the sysop's
  // terminal it is Alt with that key (xterm's metaSendsEscape, the Linux
  // console). A caller's ESC is the Escape key, and the byte after it a key of
  // its own: a caller has no Alt keys for the door, and the caller's ESC X
  // must never stand for the sysop's Alt-X.
  enum class EscBeforeKey { kAltKey, kEscapeKey };

  explicit KeyDecoder(EscBeforeKey escBeforeKey = EscBeforeKey::kAltKey)
      : escBeforeKey_(escBeforeKey) {}

  // How long an ESC with nothing complete after it waits before it counts as
  // the Escape key, counted from the latest byte that arrived. Terminals write
  // a whole sequence at once, but an SSH link to the sysop's terminal can
  // split one between packets; 100 ms covers that and still feels immediate.
  static constexpr std::int64_t kEscapeDelayMicros = 100'000;

  // Raw bytes as read from the terminal at time nowMicros.
  void feed(std::string_view bytes, std::int64_t nowMicros);

  // The next key: "" when none is ready, else one byte or "\0" + scan code.
  std::string next(std::int64_t nowMicros);

  // feed() of one byte, then next(). A key typed on its own, with nothing
  // waiting before it, is its key at once: the way a caller's key usually
  // comes, one byte read off the line.
  std::string take(char byte, std::int64_t nowMicros);

  // The same, with the time in microseconds asked of `nowMicros` only when
  // the byte is not a key on its own: a key's way then reads no clock for it.
  template <typename Now>
    requires std::invocable<Now&>
  std::string take(char byte, Now&& nowMicros) {
    if (isKeyAlone(byte)) return keyAlone(byte);
    return take(byte, static_cast<std::int64_t>(nowMicros()));
  }

  // When the partial sequence now waiting turns into a lone ESC (the key is
  // released by next() at that time or later); empty when nothing waits.
  std::optional<std::int64_t> deadline() const;

  // A decoded key waits for next().
  bool keyReady() const { return !keys_.empty(); }
  // Nothing waits, decoded or not: next() gives "" whatever the time.
  bool empty() const { return keys_.empty() && input_.empty(); }

 private:
  bool isKeyAlone(char byte) const { return empty() && byte != '\x1b'; }
  static std::string keyAlone(char byte);
  // Decodes the waiting bytes into keys; with escapeDelayPassed an unfinished
  // sequence is given up instead of waited for.
  void decode(bool escapeDelayPassed);
  bool escapeDelayPassed(std::int64_t nowMicros) const;

  EscBeforeKey escBeforeKey_;
  std::string input_;
  std::deque<std::string> keys_;
  std::int64_t lastByteMicros_ = 0;
};

}  // namespace sys
