#include "system/descriptor.h"

#include <unistd.h>

namespace sys {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = other.release();
  }
  return *this;
}

int Descriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool Descriptor::close() {
  if (fd_ < 0) return true;
  return ::close(release()) == 0;
}

}  // namespace sys
