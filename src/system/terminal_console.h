// The sysop's terminal as the door's local PC screen and keyboard. The screen
// model is drawn with the sequences of the terminal's terminfo entry (code
// page 437 glyphs as their Unicode equivalents, the 16 PC colours and blink)
// whenever the door waits, only the cells that changed; keys are read raw and
// decoded into the PC form. Without a terminal of its own (standard output or
// input is not a tty) the model is still kept, nothing is drawn and no keys
// are read.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "system/key_decoder.h"
#include "system/local_console.h"
#include "system/machine.h"
#include "system/signals.h"
#include "system/terminal_frame.h"
#include "system/terminal_update.h"

namespace sys {

// Microseconds of the monotonic clock.
std::int64_t monotonicMicros();

class TerminalConsole final : public LocalConsole, public LocalKeyboard {
 public:
  // Without `useTerminal` the model is kept and nothing is drawn or read.
  explicit TerminalConsole(bool useTerminal);
  ~TerminalConsole() override;

  bool drawing() const { return drawing_; }
  // The terminal shows an older screen than the model holds.
  bool behind() const {
    return drawing_ && (screen().revision() != drawnRevision_ || !lineBelowDrawn_);
  }
  // Draws now, or may start to: the terminal is the sysop's until restore().
  bool holdsTerminal() const { return drawing_ || canDraw_; }
  // Brings the sysop's terminal up to date with the model.
  void present();
  // Puts the terminal back as the sysop had it; safe to call twice.
  void restore();
  // The caller's line is known: on the door's own standard I/O the terminal
  // is the caller's and is never drawn on or read; otherwise drawing may start.
  void lineChosen(bool callerOnStandardIo);
  // Never draws nor reads keys (the caller is on standard I/O).
  void standDown();
  // The screen as the door ends; after the door leaves full-screen mode its
  // text stays on the sysop's terminal ("Carrier Lost!", the closing screen).
  void keepScreenAtExit() { screenAtExit_ = screen(); }
  // The terminal's bell, the nearest thing to the PC speaker.
  void ringTerminalBell();
  // A line in reverse video below the 25 rows of the screen, drawn with it
  // where the terminal is taller; empty for none.
  void setLineBelow(std::string_view text);

  std::string readKey() override;

  // Grows with every write to the screen.
  std::uint64_t writes() const { return writes_; }

  // The keyboard's descriptor to wait on, or -1 when keys are not read.
  int keyboardDescriptor() const { return drawing_ && !terminalGone_ ? 0 : -1; }
  // When a partly received escape sequence must be released as a lone ESC.
  std::optional<std::int64_t> keyDeadlineMicros() const { return decoder_.deadline(); }
  // What a poll that has just returned found on the keyboard. Nothing to
  // read stands for a millisecond: a look for a key meanwhile takes that
  // answer instead of polling again, and a key that comes meanwhile wakes
  // the next wait at once.
  void keyboardPolled(bool idle, std::int64_t nowMicros) {
    keyboardIdleAtMicros_ = idle ? nowMicros : kNeverMicros;
  }
  // Keys already read and decoded, which polling the keyboard does not show.
  bool keyReady() const { return decoder_.keyReady(); }

 protected:
  void written(std::string_view) override { ++writes_; }

 private:
  void startDrawing();
  void readTerminalSize();
  void draw();
  void readWaitingBytes();

  bool canDraw_ = false;
  bool lineKnown_ = false;
  bool drawing_ = false;
  bool utf8_ = false;
  // The terminal's sequences and how each cell looks on it, read from its
  // terminfo entry when the drawing starts.
  std::optional<TerminalStrings> strings_;
  std::optional<FrameLooks> looks_;
  std::uint64_t drawnRevision_ = ~std::uint64_t{0};
  // The screen the terminal shows, as last drawn; none at first and after a
  // resize, when the terminal is cleared and every cell drawn.
  std::optional<TextScreen> drawnScreen_;
  std::string lineBelow_;
  bool lineBelowDrawn_ = true;
  KeyDecoder decoder_;
  bool hotKeySent_ = false;
  std::optional<TextScreen> screenAtExit_;
  bool terminalGone_ = false;
  static constexpr std::int64_t kNeverMicros = std::numeric_limits<std::int64_t>::min() / 2;
  static constexpr std::int64_t kIdleAnswerStandsForMicros = 1000;
  std::int64_t keyboardIdleAtMicros_ = kNeverMicros;
  // The sysop's settings, given back when the door leaves the terminal and
  // on a fatal signal.
  signals::KeptTerminal sysopTerminal_;
  std::uint64_t writes_ = 0;
};

}  // namespace sys
