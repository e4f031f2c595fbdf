/*
 * Turns a door's screen and a watcher's keys into framed byte messages and back. Nothing is kept
 * between calls: the caller owns the buffer of received bytes, appends to it as they arrive, and
 * the take functions remove only whole messages from its front. WatchServer::publish sends what
 * encodeScreen builds, and WatchServer::receive feeds takeKeys, dropping the watcher when it
 * returns false.
 */
#include "system/watch_protocol.h"

#include <algorithm>

namespace sys::watch {
namespace {

constexpr char kScreenTag = 'S';
constexpr char kKeyTag = 'K';
// Version to name length, the fields before the name.
constexpr std::size_t kFixedFields = 11;

void append16(std::string& out, std::int16_t value) {
  // Unsigned first, so that the shift brings in no sign bits: -2 goes out as FE FF, and read16
  // followed by a cast to int16_t gives -2 again.
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(bits & 0xFF));
  out.push_back(static_cast<char>(bits >> 8));
}

std::uint16_t read16(std::string_view bytes, std::size_t at) {
  // Each byte passes through uint8_t because a plain char above 127 may be negative and would
  // spill ones into the other half. The caller must know that at + 1 lies within the bytes.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

bool isKey(std::string_view key) {
  // A lone 0 is refused, since 0 opens the two-byte form.
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0';
}

}  // namespace

std::string encodeScreen(const TextScreen& screen, const DoorNote& note) {
  // The length travels in one byte, so a name of 300 bytes loses its last 45.
  const std::string_view name =
      std::string_view(note.callerName).substr(0, std::min<std::size_t>(note.callerName.size(), 255));
  std::string body;
  body.reserve(kLongestScreenMessage);
  body.push_back(static_cast<char>(kVersion));
  body.push_back(static_cast<char>(screen.width()));
  body.push_back(static_cast<char>(screen.cursor().row));
  body.push_back(static_cast<char>(screen.cursor().col));
  body.push_back(screen.cursorVisible() ? 1 : 0);
  append16(body, note.nodeNumber);
  append16(body, note.minutesLeft);
  body.push_back(static_cast<char>(note.activity));
  body.push_back(static_cast<char>(name.size()));
  body.append(name);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= screen.width(); ++col) {
      body.push_back(static_cast<char>(screen.cell(row, col).ch));
      body.push_back(static_cast<char>(screen.cell(row, col).attr));
    }
  }
  std::string message(1, kScreenTag);
  append16(message, static_cast<std::int16_t>(body.size()));
  return message + body;
}

Taken takeScreen(std::string& bytes, TextScreen& screen, DoorNote& note) {
  if (bytes.empty()) return Taken::kNeedMore;
  if (bytes[0] != kScreenTag) return Taken::kBad;
  if (bytes.size() < 3) return Taken::kNeedMore;
  const std::size_t length = read16(bytes, 1);
  // Refused before waiting for the rest, so a false length cannot make the caller's buffer grow
  // without end.
  if (length > kLongestScreenMessage) return Taken::kBad;
  if (bytes.size() < 3 + length) return Taken::kNeedMore;
  const std::string_view body = std::string_view(bytes).substr(3, length);
  if (body.size() < kFixedFields || static_cast<std::uint8_t>(body[0]) != kVersion) {
    return Taken::kBad;
  }
  const int width = static_cast<std::uint8_t>(body[1]);
  const int row = static_cast<std::uint8_t>(body[2]);
  const int col = static_cast<std::uint8_t>(body[3]);
  const std::size_t nameLength = static_cast<std::uint8_t>(body[10]);
  const std::size_t cellBytes = static_cast<std::size_t>(TextScreen::kRows * width * 2);
  const bool shapeKnown = width == 40 || width == TextScreen::kMaxColumns;
  // The exact size is what keeps the cell loop within the body: width 40 with a 3-byte name needs
  // 11 + 3 + 2000 = 2014 bytes. Every check comes before the first write, so kBad leaves screen,
  // note and bytes untouched.
  if (!shapeKnown || body.size() != kFixedFields + nameLength + cellBytes || row < 1 ||
      row > TextScreen::kRows || col < 1 || col > width || static_cast<std::uint8_t>(body[4]) > 1) {
    return Taken::kBad;
  }
  const auto activity = static_cast<std::uint8_t>(body[9]);
  if (activity > static_cast<std::uint8_t>(CallerActivity::kScoreList)) return Taken::kBad;
  note.nodeNumber = static_cast<std::int16_t>(read16(body, 5));
  note.minutesLeft = static_cast<std::int16_t>(read16(body, 7));
  note.activity = static_cast<CallerActivity>(activity);
  note.callerName.assign(body.substr(kFixedFields, nameLength));
  if (screen.width() != width) screen.setWidth(width);
  std::size_t at = kFixedFields + nameLength;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= width; ++c, at += 2) {
      screen.putCell(r, c, static_cast<std::uint8_t>(body[at]), static_cast<std::uint8_t>(body[at + 1]));
    }
  }
  screen.setCursor(row, col);
  screen.setCursorVisible(body[4] != 0);
  // Last, because body is a view into bytes. Whatever follows the message stays for the next call.
  bytes.erase(0, 3 + length);
  return Taken::kScreen;
}

std::string encodeKey(std::string_view key) {
  if (!isKey(key)) return "";
  std::string message(1, kKeyTag);
  message.push_back(static_cast<char>(key.size()));
  message.append(key);
  return message;
}

bool takeKeys(std::string& bytes, std::deque<std::string>& keys) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != kKeyTag) return false;
    if (bytes.size() - at < 2) break;
    const std::size_t length = static_cast<std::uint8_t>(bytes[at + 1]);
    if (length < 1 || length > 2) return false;
    // An unfinished key stays in the buffer: of 'K' 1 'a' 'K' 2, the first three bytes are taken
    // and the last two wait.
    if (bytes.size() - at < 2 + length) break;
    const std::string key = bytes.substr(at + 2, length);
    if (!isKey(key)) return false;
    keys.push_back(key);
    at += 2 + length;
  }
  bytes.erase(0, at);
  return true;
}

}  // namespace sys::watch
