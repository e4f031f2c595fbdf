// The telnet input path of a socket line. The input goes down one end of a
// socket pair, which is then shut for writing, and the door's side is read
// until the carrier is lost. An input starting with an even byte is sent as
// it is: it must never give the door more bytes than were sent, and without
// an IAC byte in it the door must read exactly its bytes, less the NUL or LF
// after each CR. An input starting with an odd byte is read as a list of
// pieces, each sent in its telnet form: plain bytes (a 255 doubled), an
// option negotiation, a command, or a subnegotiation with its 255s doubled.
// The door must read the plain bytes alone, every protocol sequence taken
// out, with the same CR rule. No input may leave a descriptor open, and the
// door's end of the socket must still be open when the line has gone.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "system/socket_line.h"

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
// COMPRESS2: a subnegotiation of it switches libtelnet to inflating
// whatever follows; the door takes nothing inflated as keys, and libtelnet
// drops the rest of a read once the stream breaks, so the keys after one
// are not the keys sent. No piece list makes one.
constexpr unsigned char kCompress2 = 86;
// libtelnet's subnegotiation buffer grows to a few hundred bytes before it
// gives up on the sequence; pieces stay well below that.
constexpr std::size_t kMostSubnegotiationBytes = 200;
constexpr std::size_t kMostInput = 60000;

struct Wire {
  std::string sent;  // what goes down the socket
  std::string keys;  // the bytes the caller meant as keys
};

// Pieces: a tag byte, then its bytes. Tag % 4: 0 plain bytes (a length byte
// and that many bytes), 1 a negotiation (verb byte, option byte), 2 a
// command (one byte, 241-249 or 0-239), 3 a subnegotiation (option, length,
// bytes).
Wire fromPieces(std::string_view in) {
  Wire wire;
  std::size_t i = 0;
  auto next = [&]() -> unsigned char {
    return i < in.size() ? static_cast<unsigned char>(in[i++]) : 0;
  };
  while (i < in.size()) {
    const unsigned char tag = next();
    switch (tag % 4) {
      case 0: {
        const std::size_t length = next();
        for (std::size_t n = 0; n < length && i < in.size(); ++n) {
          const char byte = static_cast<char>(next());
          wire.keys += byte;
          wire.sent += byte;
          if (static_cast<unsigned char>(byte) == kIac) wire.sent += byte;
        }
        break;
      }
      case 1: {
        const unsigned char verb =
            static_cast<unsigned char>(251 + next() % 4);  // WILL WONT DO DONT
        const unsigned char option = next();
        wire.sent += static_cast<char>(kIac);
        wire.sent += static_cast<char>(verb);
        wire.sent += static_cast<char>(option);
        break;
      }
      case 2: {
        unsigned char command = next();
        if (command >= 250) command = static_cast<unsigned char>(241 + command % 9);  // NOP..GA
        if (command == kSe) command = 241;
        wire.sent += static_cast<char>(kIac);
        wire.sent += static_cast<char>(command);
        break;
      }
      default: {
        unsigned char option = next();
        if (option == kCompress2 || option == kIac) option = 24;
        const std::size_t length = next() % kMostSubnegotiationBytes;
        wire.sent += static_cast<char>(kIac);
        wire.sent += static_cast<char>(kSb);
        wire.sent += static_cast<char>(option);
        for (std::size_t n = 0; n < length && i < in.size(); ++n) {
          const char byte = static_cast<char>(next());
          wire.sent += byte;
          if (static_cast<unsigned char>(byte) == kIac) wire.sent += byte;
        }
        wire.sent += static_cast<char>(kIac);
        wire.sent += static_cast<char>(kSe);
        break;
      }
    }
  }
  return wire;
}

// A NUL or LF right after a CR is the client's Enter, not a key.
std::string enterAsOneCr(std::string_view keys) {
  std::string out;
  bool afterCr = false;
  for (const char byte : keys) {
    if (afterCr && (byte == '\0' || byte == '\n')) {
      afterCr = false;
      continue;
    }
    afterCr = byte == '\r';
    out += byte;
  }
  return out;
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Everything the door reads from a caller who sent `sent` and hung up.
std::string doorReads(std::string_view sent) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    std::perror("socketpair");
    std::abort();
  }
  Descriptor door{ends[0]};
  Descriptor caller{ends[1]};
  // Descriptors go lowest first: one left open by an earlier input would
  // move this pair up.
  static const int firstDescriptor = ends[0];
  FUZZ_CHECK(ends[0] == firstDescriptor);
  // The door's answers are never read here; a short stall limit lets a full
  // buffer drop them at once instead of holding each send for seconds.
  std::unique_ptr<sys::StreamLine> line =
      sys::openSocketLine(door.fd, std::chrono::milliseconds(1));
  line->setCarrierWatch(true);
  std::size_t written = 0;
  while (written < sent.size()) {
    const ssize_t count = ::write(caller.fd, sent.data() + written, sent.size() - written);
    FUZZ_CHECK(count > 0);
    written += static_cast<std::size_t>(count);
  }
  ::shutdown(caller.fd, SHUT_WR);
  std::string read;
  for (int rounds = 0;; ++rounds) {
    FUZZ_CHECK(rounds < 1000000);
    if (line->byteWaiting()) {
      read += static_cast<char>(line->readByte());
      continue;
    }
    if (line->carrierLost() && !line->byteWaiting()) break;
  }
  // The socket is the BBS's and stays open when the line goes.
  line.reset();
  FUZZ_CHECK(::fcntl(door.fd, F_GETFD) != -1);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMostInput) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    const std::string read = doorReads(rest);
    FUZZ_CHECK(read.size() <= rest.size());
    if (rest.find(static_cast<char>(kIac)) == std::string_view::npos) {
      FUZZ_CHECK(read == enterAsOneCr(rest));
    }
    return 0;
  }
  const Wire wire = fromPieces(rest);
  FUZZ_CHECK(doorReads(wire.sent) == enterAsOneCr(wire.keys));
  return 0;
}
