// Telnet options. The door echoes the caller's keys itself and works one key
// at a time, so it offers WILL ECHO and WILL SUPPRESS-GO-AHEAD and asks DO
// SUPPRESS-GO-AHEAD: a client then stops echoing locally and leaves line
// mode. It asks for BINARY both ways because its screens are CP437, with
// line drawing in bytes 128-255 that plain NVT leaves undefined; a client
// that refuses still gets the same bytes, as BBS clients pass 8 bits either
// way. Every other option is refused (libtelnet answers WONT or DONT for
// options missing from the table).
//
// A client sends Enter as CR NUL (NVT telnet clients such as inetutils
// telnet), CR LF (PuTTY and others) or a lone CR (clients in binary mode);
// the door's line input wants one CR, so a NUL or LF right after a CR is
// dropped.
#include "system/socket_line.h"

#include <libtelnet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <iterator>
#include <string>

namespace sys {
namespace {

constexpr telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

struct Negotiation {
  unsigned char command;
  unsigned char option;
};

constexpr Negotiation kOpeningNegotiation[] = {
    {TELNET_WILL, TELNET_TELOPT_ECHO}, {TELNET_WILL, TELNET_TELOPT_SGA},
    {TELNET_DO, TELNET_TELOPT_SGA},    {TELNET_WILL, TELNET_TELOPT_BINARY},
    {TELNET_DO, TELNET_TELOPT_BINARY},
};

// The opening negotiation as it goes on the wire: IAC, command, option each.
constexpr std::size_t kOpeningBytes = 3 * std::size(kOpeningNegotiation);
constexpr std::array<char, kOpeningBytes> openingBytes() {
  std::array<char, kOpeningBytes> bytes{};
  std::size_t at = 0;
  for (const Negotiation& negotiation : kOpeningNegotiation) {
    bytes[at++] = static_cast<char>(TELNET_IAC);
    bytes[at++] = static_cast<char>(negotiation.command);
    bytes[at++] = static_cast<char>(negotiation.option);
  }
  return bytes;
}

class SocketLine final : public StreamLine {
 public:
  SocketLine(int fd, std::chrono::milliseconds sendStallLimit)
      : StreamLine(fd, fd, sendStallLimit) {
    // The door echoes each key with a small send of its own; Nagle's
    // algorithm would hold one back until the caller acknowledged the one
    // before, which a client's delayed ACK makes 40 to 200 ms. The BBS gets
    // its setting back with the socket.
    // A socket that has it already is left alone, and has nothing to get back.
    socklen_t size = sizeof savedNoDelay_;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, &size) == 0 &&
        savedNoDelay_ == 0) {
      const int noDelay = 1;
      restoreNoDelay_ = ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) == 0;
    }
    // The opening negotiation is the caller's first byte, and libtelnet is
    // mapped only when a socket line first needs it: the fixed bytes go
    // first, and libtelnet, once mapped, is told of the same offers with
    // what it would send for them dropped. Should it not map (a broken
    // installation), the caller has had the offers and then loses the line.
    static constexpr std::array<char, kOpeningBytes> kOpening = openingBytes();
    writeRaw(std::string_view(kOpening.data(), kOpening.size()));
    telnet_ = telnet_init(kTelnetOptions, &SocketLine::onEvent, 0, this);
    if (telnet_ == nullptr) {
      markHungUp();
      return;
    }
    for (const Negotiation& negotiation : kOpeningNegotiation) {
      telnet_negotiate(telnet_, negotiation.command, negotiation.option);
    }
    outgoing_.clear();
  }

  ~SocketLine() override {
    if (restoreNoDelay_) {
      ::setsockopt(inputFd(), IPPROTO_TCP, TCP_NODELAY, &savedNoDelay_, sizeof savedNoDelay_);
    }
    if (telnet_ != nullptr) telnet_free(telnet_);
  }

  // telnet_send doubles every 255 byte, the telnet escape; bytes without one
  // (an echo, most text) it would pass as they are, and they go so at once.
  void sendString(std::string_view bytes) override {
    if (telnet_ == nullptr) return;
    if (!holdsEscape(bytes.data(), bytes.size())) {
      writeRaw(bytes);
      return;
    }
    telnet_send(telnet_, bytes.data(), bytes.size());
    flush();
  }

 protected:
  // The socket's flags are shared with the BBS's copy, so each call says
  // non-blocking itself instead of setting O_NONBLOCK on the socket.
  long readSome(char* into, std::size_t size) override {
    return ::recv(inputFd(), into, size, MSG_DONTWAIT);
  }

  long writeSome(const char* bytes, std::size_t size) override {
    return ::send(outputFd(), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  }

  // libtelnet hands back the data between commands as it came, so a read
  // without the telnet escape, taken while libtelnet is between commands, is
  // delivered as it is: a key typed on its own then costs no trip through
  // the library. libtelnet is between commands when its last event for the
  // last read it decoded was data from that read, up to its end: it hands
  // back data only between commands, and inflated data from a buffer of its
  // own.
  void received(const char* bytes, std::size_t size) override {
    if (telnet_ == nullptr) return;
    if (betweenCommands_ && !inflating_ && !holdsEscape(bytes, size)) {
      receivedData(bytes, size);
      return;
    }
    betweenCommands_ = false;
    readEnd_ = bytes + size;
    telnet_recv(telnet_, bytes, size);
    readEnd_ = nullptr;
    flush();
  }

 private:
  // A read is mostly one key, and an echo a few bytes: a loop of our own,
  // not a call into the C library, whose code a key's way would otherwise
  // touch for them.
  static bool holdsEscape(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] == static_cast<char>(TELNET_IAC)) return true;
    }
    return false;
  }

  static void onEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto& line = *static_cast<SocketLine*>(self);
    // What libtelnet sends for the door's own text leaves the decoding alone.
    if (line.readEnd_ != nullptr) {
      line.betweenCommands_ = event->type == TELNET_EV_DATA &&
                              event->data.buffer + event->data.size == line.readEnd_;
    }
    switch (event->type) {
      case TELNET_EV_DATA:
        if (!line.inflating_) line.receivedData(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_COMPRESS:
        // libtelnet inflates the input once the caller sends a COMPRESS2
        // subnegotiation, offered or not. The door never offers it (MCCP
        // runs from a server to its client), so nothing inflated is a key:
        // a few bytes could otherwise turn into megabytes of them.
        line.inflating_ = event->compress.state != 0;
        break;
      case TELNET_EV_ERROR:
        // libtelnet's errors on input are a compressed stream it could not
        // start or go on inflating (or its memory running out), and it does
        // not always say which: what follows is no more a key than what it
        // inflates.
        line.inflating_ = true;
        break;
      case TELNET_EV_SEND:
        line.outgoing_.append(event->data.buffer, event->data.size);
        break;
      default:
        // Commands, negotiations (libtelnet has answered them from the
        // table), subnegotiations, warnings: nothing for the caller's keys.
        break;
    }
  }

  void receivedData(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const char byte = bytes[i];
      if (afterCr_ && (byte == '\0' || byte == '\n')) {
        afterCr_ = false;
        continue;
      }
      afterCr_ = byte == '\r';
      deliver(&byte, 1);
    }
  }

  // Negotiation answers and escaped data gather while libtelnet runs and
  // leave afterwards, under the same carrier-watch rules as the door's text.
  void flush() {
    if (outgoing_.empty()) return;
    std::string bytes;
    bytes.swap(outgoing_);
    writeRaw(bytes);
  }

  telnet_t* telnet_ = nullptr;
  std::string outgoing_;
  // Where the read that libtelnet is decoding ends, while it decodes one.
  const char* readEnd_ = nullptr;
  bool betweenCommands_ = false;
  bool afterCr_ = false;
  bool inflating_ = false;
  int savedNoDelay_ = 0;
  bool restoreNoDelay_ = false;
};

}  // namespace

std::unique_ptr<StreamLine> openSocketLine(int fd, std::chrono::milliseconds sendStallLimit) {
  return std::make_unique<SocketLine>(fd, sendStallLimit);
}

}  // namespace sys
