// The sysop's local screen: the PC text screen model and the DOS console
// output that writes into it. The real console draws the model on the
// sysop's terminal when the door waits; the scripted one only keeps it.
#pragma once

#include <string_view>

#include "system/ansi_console.h"
#include "system/text_screen.h"

namespace sys {

class LocalConsole {
 public:
  LocalConsole() : ansi_(screen_) {}
  virtual ~LocalConsole() = default;
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }

  // The DOS direct console output: every byte through the ANSI driver, with
  // a byte 255 written as a blank.
  void consoleWrite(std::string_view bytes);

  int bells() const { return ansi_.bells(); }
  // Sequences written that the ANSI driver's model has no meaning for.
  int unknownSequences() const { return ansi_.unknownSequences(); }

 protected:
  // Sees every write as it reaches the screen; the scripted machine keeps them.
  virtual void written(std::string_view) {}

 private:
  TextScreen screen_;
  AnsiConsole ansi_;
};

}  // namespace sys
