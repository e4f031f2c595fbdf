// An open file descriptor that closes itself: the one owner of every
// descriptor that the machine opens and must close again (files, lock
// files, serial ports, a terminal's own second open).
#pragma once

namespace sys {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)close(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Gives the descriptor to a new owner (fdopendir), which closes it.
  int release();
  // Closes now; false with errno set when close(2) reported an error, as a
  // write that only reached the disk on close does.
  bool close();

 private:
  int fd_ = -1;
};

}  // namespace sys
