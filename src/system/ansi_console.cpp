// The DOS console with ANSI.SYS loaded, as the door's local output saw it:
// the driver takes ESC [ parameters final-byte sequences, and every other
// byte goes through the BIOS teletype, which wraps at the right edge at once
// and scrolls the whole screen when the cursor would leave row 25.
#include "system/ansi_console.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

namespace sys {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEscape = 27;

constexpr int kTabStop = 8;

constexpr std::uint8_t kForegroundBits = 0x07;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kBackgroundBits = 0x70;
constexpr std::uint8_t kBlinkBit = 0x80;

// ANSI colour digit -> PC colour index; the inverse of the door's "04261537".
constexpr std::array<std::uint8_t, 8> kPcColourOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool isFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void CsiParameters::add(std::uint8_t byte) {
  if (bytes_ == kMaxBytes) return;
  ++bytes_;
  if (bytes_ == 1 && (byte == '=' || byte == '?')) {
    marker_ = static_cast<char>(byte);
    return;
  }
  numbersStarted_ = true;
  if (byte == ';') {
    push(current_);
    current_ = kMissing;
  } else if (byte >= '0' && byte <= '9') {
    const int grown = std::max<int>(current_, 0) * 10 + (byte - '0');
    current_ = static_cast<std::int16_t>(std::min(grown, kMaxValue));
  } else {
    wellFormed_ = false;
  }
}

void CsiParameters::finish() {
  if (numbersStarted_) push(current_);
  numbersStarted_ = false;
}

void CsiParameters::push(std::int16_t value) {
  if (count_ < values_.size()) values_[count_++] = value;
}

AnsiConsole::AnsiConsole(TextScreen& screen, Options options)
    : screen_(screen), options_(options) {}

void AnsiConsole::write(std::string_view bytes) {
  for (const char signedByte : bytes) {
    const auto byte = static_cast<std::uint8_t>(signedByte);
    switch (state_) {
      case State::kText:
        textByte(byte);
        break;
      case State::kEscape:
        // ANSI.SYS passes on a lone ESC's follower as if the ESC never came.
        state_ = State::kText;
        if (byte == '[') {
          state_ = State::kSequence;
          params_.clear();
        } else {
          ++unknownSequences_;
          textByte(byte);
        }
        break;
      case State::kSequence:
        if (CsiParameters::isParameterByte(byte)) {
          params_.add(byte);
        } else if (isFinalByte(byte)) {
          state_ = State::kText;
          finishSequence(byte);
        } else {
          // Anything else breaks the sequence off and is shown as usual.
          ++unknownSequences_;
          state_ = State::kText;
          textByte(byte);
        }
        break;
    }
  }
}

void AnsiConsole::textByte(std::uint8_t byte) {
  switch (byte) {
    case kEscape:
      state_ = State::kEscape;
      return;
    case kBell:
    case kBackspace:
    case kTab:
    case kLineFeed:
    case kCarriageReturn:
      control(byte);
      return;
    case kFormFeed:
      if (options_.formFeedClears) {
        control(byte);
        return;
      }
      break;
    default:
      break;
  }
  printable(byte);
}

void AnsiConsole::printable(std::uint8_t byte) {
  const CursorPosition at = screen_.cursor();
  screen_.putCell(at.row, at.col, byte, screen_.attribute());
  if (at.col < screen_.width()) {
    screen_.setCursor(at.row, at.col + 1);
  } else {
    screen_.setCursor(at.row, 1);
    lineFeed();
  }
}

void AnsiConsole::lineFeed() {
  const CursorPosition at = screen_.cursor();
  if (at.row < TextScreen::kRows) {
    screen_.setCursor(at.row + 1, at.col);
  } else {
    screen_.scrollUp(1, 1, TextScreen::kRows, screen_.width(), 1, screen_.attribute());
  }
}

void AnsiConsole::control(std::uint8_t byte) {
  const CursorPosition at = screen_.cursor();
  switch (byte) {
    case kBell:
      ++bells_;
      break;
    case kBackspace:
      screen_.setCursor(at.row, std::max(at.col - 1, 1));
      break;
    case kTab: {
      // A tab from the last stop of the row goes on to the next row, as the
      // teletype's wrap would take it there.
      const int next = (at.col - 1) / kTabStop * kTabStop + kTabStop + 1;
      if (next <= screen_.width()) {
        screen_.setCursor(at.row, next);
      } else {
        screen_.setCursor(at.row, 1);
        lineFeed();
      }
      break;
    }
    case kLineFeed:
      lineFeed();
      break;
    case kFormFeed:
      screen_.clearAll();
      screen_.setCursor(1, 1);
      break;
    case kCarriageReturn:
      screen_.setCursor(at.row, 1);
      break;
    default:
      break;
  }
}

// A handler says whether it understood the parameters.
struct AnsiConsole::Handler {
  std::uint8_t finalByte;
  char marker;
  bool (AnsiConsole::*run)();
};

namespace {

template <typename Table>
constexpr bool strictlyIncreasing(const Table& table) {
  for (std::size_t i = 1; i < std::size(table); ++i) {
    const auto& before = table[i - 1];
    const auto& after = table[i];
    if (before.finalByte > after.finalByte) return false;
    if (before.finalByte == after.finalByte && before.marker >= after.marker) return false;
  }
  return true;
}

}  // namespace

const AnsiConsole::Handler* AnsiConsole::findHandler(std::uint8_t finalByte, char marker) {
  // Columns: the final byte, the private-mode marker (0 for none), the
  // handler. Sorted by final byte, then marker.
  static constexpr Handler kHandlers[] = {
      {'A', 0, &AnsiConsole::cursorUp},
      {'B', 0, &AnsiConsole::cursorDown},
      {'C', 0, &AnsiConsole::cursorForward},
      {'D', 0, &AnsiConsole::cursorBack},
      {'H', 0, &AnsiConsole::cursorPosition},
      {'J', 0, &AnsiConsole::eraseInDisplay},
      {'K', 0, &AnsiConsole::eraseInLine},
      {'f', 0, &AnsiConsole::cursorPosition},
      {'h', '=', &AnsiConsole::screenMode},
      {'l', '=', &AnsiConsole::screenMode},
      {'m', 0, &AnsiConsole::rendition},
      {'s', 0, &AnsiConsole::saveCursor},
      {'u', 0, &AnsiConsole::restoreCursor},
  };
  static_assert(strictlyIncreasing(kHandlers),
                "kHandlers must be sorted by final byte and marker, without repeats");
  const Handler* found = std::lower_bound(
      std::begin(kHandlers), std::end(kHandlers), std::pair{finalByte, marker},
      [](const Handler& handler, const std::pair<std::uint8_t, char>& key) {
        return std::pair{handler.finalByte, handler.marker} < key;
      });
  if (found == std::end(kHandlers) || found->finalByte != finalByte || found->marker != marker) {
    return nullptr;
  }
  return found;
}

void AnsiConsole::finishSequence(std::uint8_t finalByte) {
  params_.finish();
  const Handler* handler =
      params_.wellFormed() ? findHandler(finalByte, params_.marker()) : nullptr;
  const bool understood = handler != nullptr && (this->*handler->run)();
  if (!understood) ++unknownSequences_;
}

bool AnsiConsole::cursorUp() {
  const CursorPosition at = screen_.cursor();
  screen_.setCursor(at.row - params_.atLeastOne(0), at.col);
  return true;
}

bool AnsiConsole::cursorDown() {
  const CursorPosition at = screen_.cursor();
  screen_.setCursor(at.row + params_.atLeastOne(0), at.col);
  return true;
}

bool AnsiConsole::cursorForward() {
  const CursorPosition at = screen_.cursor();
  screen_.setCursor(at.row, at.col + params_.atLeastOne(0));
  return true;
}

bool AnsiConsole::cursorBack() {
  const CursorPosition at = screen_.cursor();
  screen_.setCursor(at.row, at.col - params_.atLeastOne(0));
  return true;
}

bool AnsiConsole::cursorPosition() {
  screen_.setCursor(params_.atLeastOne(0), params_.atLeastOne(1));
  return true;
}

void AnsiConsole::blankRow(int row, int fromCol, int toCol) {
  const std::uint8_t attr = screen_.attribute();
  for (int col = fromCol; col <= toCol; ++col) screen_.putCell(row, col, ' ', attr);
}

bool AnsiConsole::eraseInDisplay() {
  const CursorPosition at = screen_.cursor();
  const int width = screen_.width();
  switch (params_.value(0, 0)) {
    case 0:
      blankRow(at.row, at.col, width);
      for (int row = at.row + 1; row <= TextScreen::kRows; ++row) blankRow(row, 1, width);
      return true;
    case 1:
      for (int row = 1; row < at.row; ++row) blankRow(row, 1, width);
      blankRow(at.row, 1, at.col);
      return true;
    case 2:
      screen_.clearAll();
      if (options_.clearHomes) screen_.setCursor(1, 1);
      return true;
    default:
      return false;
  }
}

bool AnsiConsole::eraseInLine() {
  const CursorPosition at = screen_.cursor();
  switch (params_.value(0, 0)) {
    case 0:
      blankRow(at.row, at.col, screen_.width());
      return true;
    case 1:
      blankRow(at.row, 1, at.col);
      return true;
    case 2:
      blankRow(at.row, 1, screen_.width());
      return true;
    default:
      return false;
  }
}

// 0 and 1 are the 40-column text modes, 2 and 3 the 80-column ones; the
// driver sets the mode alike on h and l.
bool AnsiConsole::screenMode() {
  switch (params_.value(0, 0)) {
    case 0:
    case 1:
      screen_.setWidth(40);
      return true;
    case 2:
    case 3:
      screen_.setWidth(80);
      return true;
    default:
      return false;
  }
}

namespace {

// The attribute after one rendition code, or nothing for a code the PC
// console has no meaning for.
std::optional<std::uint8_t> applyRendition(std::uint8_t attr, int code) {
  if (code >= 30 && code <= 37) {
    return static_cast<std::uint8_t>((attr & ~kForegroundBits) | kPcColourOfAnsi[code - 30]);
  }
  if (code >= 40 && code <= 47) {
    return static_cast<std::uint8_t>((attr & ~kBackgroundBits) | (kPcColourOfAnsi[code - 40] << 4));
  }
  switch (code) {
    case 0:
      return kLightGreyOnBlack;
    case 1:
      return attr | kBrightBit;
    case 5:
      return attr | kBlinkBit;
    case 7: {
      // Reverse swaps the two colours; brightness and blink stay where they are.
      const int foreground = attr & kForegroundBits;
      const int background = (attr & kBackgroundBits) >> 4;
      return static_cast<std::uint8_t>((attr & (kBrightBit | kBlinkBit)) | (foreground << 4) |
                                       background);
    }
    case 22:
      return attr & ~kBrightBit;
    case 25:
      return attr & ~kBlinkBit;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Codes apply left to right; one without a meaning is passed over and the
// rest still apply.
bool AnsiConsole::rendition() {
  std::uint8_t next = screen_.attribute();
  bool understood = true;
  const std::size_t codes = std::max<std::size_t>(params_.count(), 1);
  for (std::size_t i = 0; i < codes; ++i) {
    const std::optional<std::uint8_t> applied = applyRendition(next, params_.value(i, 0));
    if (applied) {
      next = *applied;
    } else {
      understood = false;
    }
  }
  screen_.setAttribute(next);
  return understood;
}

bool AnsiConsole::saveCursor() {
  saved_ = screen_.cursor();
  return true;
}

bool AnsiConsole::restoreCursor() {
  screen_.setCursor(saved_.row, saved_.col);
  return true;
}

}  // namespace sys
