// Failures that the door does not handle on the spot. Each carries the error
// number of the door's error table (53 file not found, 62 input past end, ...)
// and the location number of the operation it arose in: 60000 and up for the
// door library, below for the game. The error trap catches them once, at the
// top of the program, and ends the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

namespace sys {

inline constexpr std::int16_t kErrorIllegalFunctionCall = 5;
inline constexpr std::int16_t kErrorOverflow = 6;
inline constexpr std::int16_t kErrorOutOfMemory = 7;
inline constexpr std::int16_t kErrorIndexOutOfRange = 9;
inline constexpr std::int16_t kErrorFileNotFound = 53;
inline constexpr std::int16_t kErrorDeviceIo = 57;
inline constexpr std::int16_t kErrorFileAlreadyExists = 58;
inline constexpr std::int16_t kErrorDiskFull = 61;
inline constexpr std::int16_t kErrorInputPastEnd = 62;
inline constexpr std::int16_t kErrorBadRecordNumber = 63;
inline constexpr std::int16_t kErrorBadFileName = 64;
inline constexpr std::int16_t kErrorTooManyFiles = 67;
inline constexpr std::int16_t kErrorDeviceUnavailable = 68;
inline constexpr std::int16_t kErrorPermissionDenied = 70;
inline constexpr std::int16_t kErrorPathFileAccess = 75;
inline constexpr std::int16_t kErrorPathNotFound = 76;

class Failure : public std::exception {
 public:
  Failure(std::int16_t errorNumber, std::int32_t location) noexcept
      : Failure(errorNumber, location, {}) {}
  // With a sentence for the sysop that says more than the number can ("cannot
  // open /dev/ttyS0 (COM1): Permission denied"); a long one is cut.
  Failure(std::int16_t errorNumber, std::int32_t location, std::string_view detail) noexcept;
  std::int16_t errorNumber() const noexcept { return errorNumber_; }
  std::int32_t location() const noexcept { return location_; }
  // "" when the failure has only its number.
  std::string_view detail() const noexcept { return {detail_, detailSize_}; }
  // "door failure: error 53 at location 60100", so that whatever logs an
  // exception it does not know still keeps both numbers.
  const char* what() const noexcept override { return what_; }

 private:
  static constexpr std::size_t kDetailBytes = 240;
  static constexpr std::size_t kWhatBytes = 64;
  std::int16_t errorNumber_;
  std::int32_t location_;
  // Held in place, so that copying a failure never allocates.
  char detail_[kDetailBytes] = {};
  std::size_t detailSize_ = 0;
  char what_[kWhatBytes] = {};
};

// The location of the statement now running, as the door's operations mark
// it; a failure raised below them (files, the machine) is reported there.
void markLocation(std::int32_t location) noexcept;
std::int32_t currentLocation() noexcept;

// Throws a Failure at the marked location.
[[noreturn]] void raiseFailure(std::int16_t errorNumber);
[[noreturn]] void raiseFailure(std::int16_t errorNumber, std::string_view detail);

// Marks a location for the life of an operation. On a normal return the
// caller's location comes back; while a failure unwinds, the operation's
// location stays for the trap to report.
class AtLocation {
 public:
  explicit AtLocation(std::int32_t location) noexcept;
  ~AtLocation();
  AtLocation(const AtLocation&) = delete;
  AtLocation& operator=(const AtLocation&) = delete;

 private:
  std::int32_t previous_;
  int failuresInFlight_;
};

}  // namespace sys
